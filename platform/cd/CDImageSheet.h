#pragma once
// The image file a cue sheet names on its FILE line, and the checks made on a
// CD image before anything reads it: the sheet and the image are regular
// files (a pipe would hold the reader forever), and every track ends inside
// the image.

#include "CDDrives.h"

#include <string>
#include <vector>

// True for a path ending in ".cue" (any letter case).
bool CDIsCueSheet(const std::string& path);

// The image named by the first FILE line of the cue sheet at sheet: quoted or
// not, a relative name taken from the sheet's folder. False with the reason
// when the sheet is no regular file, cannot be read, is too large to be a
// sheet or names no file; the image itself is not looked at.
bool CDCueSheetImage(const std::string& sheet, std::string& image, std::string& error);

// Whether image lies in the sheet's folder or below it (links resolved):
// a sheet from elsewhere may name any file the user can read, so whoever
// reads one outside says which.
bool CDImageIsBesideSheet(const std::string& sheet, const std::string& image);

// The file that holds an image's sectors (for a cue sheet, the image it
// names), checked to be a regular file; false with the reason.
bool CDImageDataFile(const CDDriveEntry& drive, std::string& data, std::string& error);

// False with the reason, naming the first track that does not fit, when a
// track of tracks (CDReadTrackTable's table, whose lead-out an image's reader
// puts at the end of its data) starts or ends past the lead-out.
bool CDCheckTracksInImage(const std::vector<CDTrackEntry>& tracks, std::string& error);
