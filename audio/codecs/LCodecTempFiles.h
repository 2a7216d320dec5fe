#pragma once
// Temporary files of the decoders that decode a whole file at open time (MOH,
// DCT, DS2). Every name is unique, so two opens never share a file, and lives
// in the program's private temporary folder.

#include <cstddef>

// Creates a new empty file (mode 0600) named from pattern ("0XXXXXX": the X's
// become unique characters) in the temporary folder, closes it and puts its
// path into out (260 bytes). False, with out empty, when that fails.
bool LCodecMakeTempFile(char* out, const char* pattern);

// Creates a new private folder (mode 0700) in the temporary folder for the
// files of one open. False, with out empty, when that fails.
bool LCodecMakeTempFolder(char* out);
