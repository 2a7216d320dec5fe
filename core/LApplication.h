#pragma once
// The application object's services.

class LApplication
{
public:
    // The first line of "resources/ref.txt" in the resources folder into out
    // (260 bytes); empty when the file is missing.
    static void GetRefFromBundleRefTxt(char* out);
};
