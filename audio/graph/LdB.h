#pragma once

constexpr int kGainUnity512 = 512;         // GainAudioBufferQuick's 0 dB
constexpr int kQ24Unity = 0x1000000;       // the tables' 0 dB
constexpr int kGain512FromQ24Shift = 15;   // Q24 factor -> gain in 1/512

// Q24 amplitude and power factors indexed by whole decibels from -128 to 127.
// -128 and -127 give 0; factors that reach 0x7FFFFFFF are held there.
struct LdBTable {
    int amplitude[256];
    int power[256];

    int Amplitude(signed char dB) const { return amplitude[dB + 128]; }
    int Power(signed char dB) const { return power[dB + 128]; }
};

template <class T>
class LdB;

// A level or gain in whole decibels held in one signed byte; -128 and -127 mean
// silence.
template <>
class LdB<signed char> {
public:
    static constexpr signed char kSilence = -128;

    constexpr LdB(signed char dB = 0) : value(dB) {}
    constexpr signed char Get() const { return value; }
    constexpr bool operator==(const LdB&) const = default;

    // The shared tables, built once on first use; read without locks afterwards.
    static const LdBTable& GetTable();

    int GetAmplitudeQ24() const { return GetTable().Amplitude(value); }
    int GetPowerQ24() const { return GetTable().Power(value); }
    // The amplitude as a gain in 1/512 (0 dB = 512) for GainAudioBufferQuick.
    int GetGain512() const { return GetAmplitudeQ24() >> kGain512FromQ24Shift; }

private:
    signed char value;
};
