#pragma once
// The ID3v1 genre list, which ID3v2 genre references and MP4 "gnre" items use too.

inline constexpr int kGenreCount = 148;

extern const char* const Genres[kGenreCount];
