#pragma once
// The format of a headerless sound file (".raw", ".snd", ".vox"): the raw
// reader's settings, kept in one settings section per kind.

#include "LRawSettings.h"

using LGenSourceRawFormat = LRawSettings;

// The section of a file's extension ("VoxAudio" for ".vox"), or nullptr when
// the extension is no headerless format.
const char* LGenSourceRawSectionOfExtension(const char* extension);
