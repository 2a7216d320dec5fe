#pragma once
// A conversion in the foreground: inside another job (adding tracks or
// clips), or on its own under the window layer's progress dialog.

#include "FileConversion.h"

class FileConversionWithProgressDialog : public FileConversion {
public:
    static constexpr const char* kCachingStatus = "Caching file";

    // outer: the job this conversion runs inside, or null for a dialog of its own.
    FileConversionWithProgressDialog(const char* path, LWindow* window, LProcessInterface* outer)
        : FileConversion(path), window(window), outer(outer)
    {
    }

protected:
    LProcessResult PrepareSoundSource(LSoundSource& source) override;
    LProcessResult ProcessSourceToSink(LPRSourceToSink& job) override;

private:
    LWindow* window;
    LProcessInterface* outer;
    bool cancelled = false;
};
