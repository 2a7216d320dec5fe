#pragma once
// The product's name and version as every window, dialog and request shows
// them: one name, and the version the build was given.

// "Vorn DJ".
const char* LProductName();
// The build's version number, such as "0.1.0".
const char* LProductVersion();
// Name and version: "Vorn DJ 0.1.0".
const char* LProductLine();
