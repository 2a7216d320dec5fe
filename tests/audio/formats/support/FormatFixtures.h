#pragma once
// Helpers of the file-format tests: a scratch folder, files as bytes, fixture
// programs (sox, ffmpeg) run with an argument vector, and whole-source reads.

#include "LSoundSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// A fresh folder under /tmp, removed with everything in it when destroyed.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string Path(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// Points HOME and the XDG data and configuration folders into the scratch
// folder, so that settings written by a test stay there.
void UseScratchHome(const ScratchFolder& scratch);

// Runs a program without a shell; true when it exits with 0. Its standard output
// goes to stdoutPath, its standard error is dropped.
bool RunProgram(std::vector<std::string> args, const std::string& stdoutPath = "/dev/null");

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

void PutLE16(Bytes& b, std::uint32_t v);
void PutLE32(Bytes& b, std::uint32_t v);
void PutBE16(Bytes& b, std::uint32_t v);
void PutBE32(Bytes& b, std::uint32_t v);
void PutText(Bytes& b, const char* text);  // without its NUL
std::uint32_t GetLE32(const Bytes& b, size_t at);
std::uint32_t GetBE32(const Bytes& b, size_t at);

// A WAV file from its fmt chunk fields and data bytes.
Bytes MakeWave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
               const Bytes& data, std::uint16_t blockAlign = 0);

// Reads the source from its position to its end in calls of `block` frames (an end
// that moves while reading is followed).
std::vector<int> ReadAll(const LSoundSource& source, int block = 1000);

// The peer's decoding of a file as interleaved signed 32-bit samples (ffmpeg
// -f s32le); empty on failure.
std::vector<std::int32_t> PeerDecodeS32(const ScratchFolder& scratch, const std::string& path);
// The peer's decoding of several files in one run (its start-up is slow), in the
// order of paths; format is an ffmpeg raw format ("s32le", "f32le", "f64le").
std::vector<Bytes> PeerDecodeMany(const ScratchFolder& scratch, const std::vector<std::string>& paths,
                                  const char* format);
// sox's decoding (IMA ADPCM: ffmpeg's IMA decoder rounds its steps differently
// from the standard algorithm that sox and we follow).
std::vector<std::int32_t> SoxDecodeS32(const ScratchFolder& scratch, const std::string& path);
// The peer's decoding as floats or doubles, for float files.
std::vector<float> PeerDecodeF32(const ScratchFolder& scratch, const std::string& path);
std::vector<double> PeerDecodeF64(const ScratchFolder& scratch, const std::string& path);

}
