#pragma once

// Sine oscillators and number hygiene shared by the modulation and delay stages.
// All of it runs on the feeder thread: no allocation, no locks.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

constexpr double kTwoPi = 6.283185307179586;

// A sine whose phase advances by a fixed step per frame. The phase is kept within
// one turn so that hours of playing lose no precision; the values are those of the
// ever-growing phase to the last bits.
class LPhaseOscillator {
public:
    LPhaseOscillator() = default;
    // A step that is not a finite number stands still.
    explicit LPhaseOscillator(double radiansPerFrame)
        : step(std::isfinite(radiansPerFrame) ? std::fmod(radiansPerFrame, kTwoPi) : 0.0)
    {
    }

    // sin of the current phase, then one step on.
    double Next()
    {
        const double value = std::sin(phase);
        phase += step;
        if (phase >= kTwoPi)
            phase -= kTwoPi;
        else if (phase < 0)
            phase += kTwoPi;
        return value;
    }

    double GetPhase() const { return phase; }
    double GetStep() const { return step; }

private:
    double phase = 0;
    double step = 0;
};

// sin(2 pi x frame x cyclesPerFrame) for a 64-bit frame count, computed from the
// fraction of the turn so the argument stays small on long runs.
inline double LSineAtFrame(std::uint64_t frame, double cyclesPerFrame)
{
    const double cycles = static_cast<double>(frame) * cyclesPerFrame;
    return std::sin((cycles - std::floor(cycles)) * kTwoPi);
}

// Zero for a value whose exponent bits are all zero (zero or subnormal): decaying
// feedback would otherwise crawl through subnormals, which are many times slower.
inline float LFlushDenormal(float value)
{
    return (std::bit_cast<std::uint32_t>(value) & 0x7F800000u) == 0 ? 0.0f : value;
}
inline double LFlushDenormal(double value)
{
    return (std::bit_cast<std::uint64_t>(value) & 0x7FF0000000000000ull) == 0 ? 0.0 : value;
}

// A value held within [low, high]; NaN gives low.
template <class T>
inline T LClampSetting(T value, T low, T high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// The most values one delay line may hold (a rate read from a damaged file must
// not ask for gigabytes).
constexpr long kMaxLineValues = 1L << 27;

// A delay line of count cleared values, or null when count is not positive, is
// beyond kMaxLineValues or memory is short. Stages build their lines with it when
// they are made, never in Read.
template <class T>
inline std::unique_ptr<T[]> LNewClearedLine(long count)
{
    if (count <= 0 || count > kMaxLineValues)
        return nullptr;
    std::unique_ptr<T[]> line(new (std::nothrow) T[static_cast<std::size_t>(count)]);
    if (line)
        std::fill_n(line.get(), count, T());
    return line;
}
