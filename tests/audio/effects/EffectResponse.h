#pragma once

// Measuring what a filter stage does to tones, and running sox as the reference.
#include "LChildProcess.h"
#include "TempPath.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

constexpr double kTwoPiTest = 6.283185307179586;

// The amplitude of the tone at frequencyHz in channel `channel` of interleaved
// samples, measured over frames [first, first + count) by correlation.
inline double ToneAmplitude(const std::vector<int>& samples, int channels, int channel, double frequencyHz,
                            int rateHz, int first, int count)
{
    double re = 0, im = 0;
    for (int n = first; n < first + count; ++n) {
        const double x = samples[static_cast<std::size_t>(n) * channels + channel];
        const double phase = kTwoPiTest * frequencyHz * n / rateHz;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / count;
}

inline double ToDecibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The cookbook peaking filter's magnitude at a frequency, from its definition.
inline double PeakingMagnitude(double gainDb, double centreHz, double q, double frequencyHz, int rate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = kTwoPiTest * centreHz / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const std::complex<double> z1 = std::polar(1.0, -kTwoPiTest * frequencyHz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> b = (1 + alpha * a) - 2 * std::cos(w0) * z1 + (1 - alpha * a) * z2;
    const std::complex<double> d = (1 + alpha / a) - 2 * std::cos(w0) * z1 + (1 - alpha / a) * z2;
    return std::abs(b / d);
}

// Runs a program from an argument vector, output dropped; true when it exits with 0.
inline bool RunPeer(const std::vector<std::string>& arguments)
{
    LChildArguments args;
    args.items = arguments;
    LChildProcess child;
    if (!child.Start(args, LChildProcess::kNull, LChildProcess::kNull))
        return false;
    int status = 0;
    return child.Wait(status) && LChildProcess::ExitCode(status) == 0;
}

// A folder of its own under the temporary folder, removed with its files.
class PeerFolder {
public:
    PeerFolder()
    {
        std::string pattern = testsupport::TempPattern("vorn-eq");
        const char* made = mkdtemp(pattern.data());
        path = made ? made : "/tmp";
    }
    ~PeerFolder() { RunPeer({"rm", "-rf", path}); }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Little-endian signed samples of `bytes` bytes each from a raw file.
inline std::vector<int> ReadRawSamples(const std::string& file, int bytes)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> samples(data.size() / bytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= static_cast<std::uint32_t>(data[i * bytes + b]) << (8 * b);
        if (bytes < 4 && (v >> (8 * bytes - 1)) & 1)
            v |= ~0u << (8 * bytes);
        samples[i] = static_cast<int>(v);
    }
    return samples;
}
