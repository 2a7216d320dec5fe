#pragma once
// Reads the audio sectors of a disc or image through libcdio-paranoia with
// full verification: 588 stereo 16-bit frames per sector, in the machine's
// byte order. One thread at a time.

#include "CDDrives.h"

#include <cstdint>
#include <string>

constexpr int kCDFramesPerSector = 588;

class CDAudioReader {
public:
    CDAudioReader() = default;
    ~CDAudioReader() { Close(); }
    CDAudioReader(const CDAudioReader&) = delete;
    CDAudioReader& operator=(const CDAudioReader&) = delete;

    // Opens the drive and positions at firstSector; reads stop after
    // lastSector. A drive held by another program gives kBusy.
    CDStatus Open(const CDDriveEntry& drive, int32_t firstSector, int32_t lastSector);
    // The two halves of Open: the drive (which can take as long as the disc
    // needs to spin up), then paranoia's verification state (memory only).
    CDStatus OpenDrive(const CDDriveEntry& drive);
    bool StartVerifiedReading(int32_t firstSector, int32_t lastSector);
    void Close();
    bool IsOpen() const { return paranoia != nullptr; }

    // The next sector (kCDFramesPerSector x 2 samples) into out; false past
    // lastSector or on a read failure.
    bool ReadSector(int16_t* out);
    // Moves to a sector between firstSector and lastSector + 1.
    bool Seek(int32_t sector);
    // Reads another stretch of the open disc (the next track) without
    // opening it again; positions at firstSector. False when not open or
    // the stretch is empty.
    bool SetRange(int32_t firstSector, int32_t lastSector);
    int32_t GetSector() const { return next; }
    int32_t GetFirstSector() const { return first; }
    int32_t GetLastSector() const { return last; }
    // The libcdio or paranoia reason of the last failure, for messages.
    const std::string& GetError() const { return error; }

private:
    void* cdio = nullptr;      // CdIo_t
    void* drive = nullptr;     // cdrom_drive_t
    void* paranoia = nullptr;  // cdrom_paranoia_t
    int32_t first = 0;
    int32_t last = -1;
    int32_t next = 0;
    std::string error;
};
