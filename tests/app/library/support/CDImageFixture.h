#pragma once
// Audio CD images made at test time: sox tones padded to whole 2352-byte
// sectors in one .bin, described by a written .cue. A mixed image has a
// MODE1/2352 data track first.

#include "ChildProgram.h"
#include "LibraryTestFolder.h"

#include <fstream>
#include <string>
#include <vector>

struct CDImageTrack {
    double seconds;
    const char* synth;  // sox synth arguments, e.g. "sine 440"
    bool data = false;
    const char* title = nullptr;  // the sheet's TITLE and PERFORMER lines: the disc's CD-TEXT
    const char* performer = nullptr;
};

class CDImageFixture {
public:
    static constexpr size_t kSectorBytes = 2352;

    // Writes name.bin and name.cue into folder; false when sox fails.
    // discLines go before the FILE line (the disc's TITLE and PERFORMER).
    static bool Make(const LibraryTestFolder& folder, const std::string& name, const std::vector<CDImageTrack>& tracks,
                     std::string& cue, std::vector<size_t>* startSectors = nullptr, const std::string& discLines = "")
    {
        std::string bin;
        std::string sheet = discLines + "FILE \"" + name + ".bin\" BINARY\n";
        int number = 1;
        for (const CDImageTrack& t : tracks) {
            std::string bytes;
            if (t.data) {
                bytes.assign(size_t(t.seconds * 75) * kSectorBytes, '\0');
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = char((i * 7) & 0xFF);
            } else {
                const std::string raw = folder.File("tone.raw");
                std::vector<std::string> args = { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                                  "signed-integer", "-L", "-t", "raw", raw, "synth",
                                                  std::to_string(t.seconds) };
                std::string words = t.synth;
                for (size_t at = 0; at < words.size();) {
                    size_t blank = words.find(' ', at);
                    if (blank == std::string::npos)
                        blank = words.size();
                    args.push_back(words.substr(at, blank - at));
                    at = blank + 1;
                }
                args.insert(args.end(), { "vol", "0.5" });
                if (RunChildProgram(args) != 0)
                    return false;
                bytes = LibraryTestFolder::Read(raw);
                bytes.resize((bytes.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes, '\0');
            }
            const size_t sector = bin.size() / kSectorBytes;
            if (startSectors)
                startSectors->push_back(sector);
            char line[160];
            std::snprintf(line, sizeof line, "  TRACK %02d %s\n    INDEX 01 %02zu:%02zu:%02zu\n", number++,
                          t.data ? "MODE1/2352" : "AUDIO", sector / 75 / 60, sector / 75 % 60, sector % 75);
            sheet += line;
            if (t.title)
                sheet += std::string("    TITLE \"") + t.title + "\"\n";
            if (t.performer)
                sheet += std::string("    PERFORMER \"") + t.performer + "\"\n";
            bin += bytes;
        }
        folder.Write(name + ".bin", bin);
        cue = folder.Write(name + ".cue", sheet);
        return true;
    }

    // The sample bytes of a WAV file's data chunk (empty when there is none).
    static std::string WavData(const std::string& path)
    {
        const std::string file = LibraryTestFolder::Read(path);
        for (size_t at = 12; at + 8 <= file.size();) {
            const uint32_t size = uint32_t(uint8_t(file[at + 4])) | uint32_t(uint8_t(file[at + 5])) << 8 |
                                  uint32_t(uint8_t(file[at + 6])) << 16 | uint32_t(uint8_t(file[at + 7])) << 24;
            if (file.compare(at, 4, "data") == 0)
                return file.substr(at + 8, size);
            at += 8 + size + (size & 1);
        }
        return "";
    }
};
