#pragma once
// What the multiplexer tests share: a private folder, peer programs run with
// their output captured, real H.264 access units and MP3 frames to feed, and
// the folder where sample files are left for a look with ffprobe.

#include "LMediaPacket.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace muxtest {

// A folder under $TMPDIR, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct ProgramRun {
    int exitCode = -1; // -1: did not start or did not exit normally
    std::string out, err;
};

// Runs argv (found on PATH), never through a shell, and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& argv);
bool HaveProgram(const char* name);
// The key=value lines of ffprobe's flat output, quotes removed.
std::map<std::string, std::string> FlatFields(const std::string& text);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// Copies a finished file into the samples folder of the test build.
void KeepSample(const std::string& path, const std::string& name);

uint32_t LE32(const std::vector<unsigned char>& b, size_t at);
uint32_t LE16(const std::vector<unsigned char>& b, size_t at);
std::string Code(const std::vector<unsigned char>& b, size_t at);

// A copy of a packet (packets own their bytes).
LMediaPacket CopyPacket(const LMediaPacket& p);
LMediaPacket MakePacket(const std::vector<unsigned char>& bytes, int64_t pts, int64_t dts, int num, int den,
                        bool key);

// H.264 access units of a moving, noisy test picture, from x264enc8;
// globalHeader false repeats the parameter sets at key frames.
bool EncodeH264(int width, int height, double fps, int frames, std::vector<LMediaPacket>& packets,
                bool transportStream, int noise);
// MP3 frames from Debian's lame (CBR, no tag frame) of a sine tone.
bool EncodeMP3(const TempFolder& folder, int sampleRate, int kbit, double seconds, std::vector<LMediaPacket>& packets);

} // namespace muxtest
