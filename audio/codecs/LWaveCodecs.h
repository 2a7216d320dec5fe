#pragma once
// Installs this library's WAV codecs in the WAV reader and writer of
// audio/formats: GSM 6.10 (format tag 49, read and write) and MPEG Layer 3 (tag
// 85, read), and the reader of an MP3 file's encoding that MP3 settings copy.
// Programs call it once at start-up, before they open sound files.

void LWaveCodecsRegister();
