/*
 * Works out a gain table indexed by speaker bit, then packs the rows and columns in use into gains
 * indexed by channel, which Mix applies to each frame. Build gives shared speakers unity and calls
 * a fold for speakers the target lacks; the folds add up, so several inputs can land on one
 * output. Build has to succeed before Mix has any effect, since both channel counts are 0 until
 * then.
 */
#include "LSpeakerMixMatrix.h"

#include "LSpeakerLayout.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double kHalfPower = 0.7071067811865476;  // 1 / sqrt(2)
constexpr double kSqrt2 = 1.4142135623730951;

// Gains by speaker bit: [output bit][input bit].
struct SpeakerGains {
    double g[LSpeakerMixMatrix::kMaxSpeakers][LSpeakerMixMatrix::kMaxSpeakers] = {};

    // Each argument must have exactly one bit set: 0x100 gives index 8, while 0 would give 64,
    // outside the table.
    double& at(std::uint64_t out, std::uint64_t in) { return g[std::countr_zero(out)][std::countr_zero(in)]; }
};

// A speaker pair and what it is folded into, tried in order.
void FoldCentre(SpeakerGains& m, std::uint64_t in, std::uint64_t out)
{
    constexpr std::uint64_t kFrontPair = kSpeakerFrontLeft | kSpeakerFrontRight;
    // The centre needs both front speakers; without them it adds nothing to the output.
    if ((out & kFrontPair) != kFrontPair)
        return;
    // Both levels are -3 dB at present, so the choice matters only once kCentreMixLevel is
    // changed.
    const double level = (in & kFrontPair) ? LSpeakerMixMatrix::kCentreMixLevel : kHalfPower;
    m.at(kSpeakerFrontLeft, kSpeakerFrontCenter) += level;
    m.at(kSpeakerFrontRight, kSpeakerFrontCenter) += level;
}

void FoldFrontPair(SpeakerGains& m, std::uint64_t in, std::uint64_t out)
{
    if (!(out & kSpeakerFrontCenter))
        return;
    m.at(kSpeakerFrontCenter, kSpeakerFrontLeft) += kHalfPower;
    m.at(kSpeakerFrontCenter, kSpeakerFrontRight) += kHalfPower;
    // This replaces the unity gain Build has set instead of adding to it. At the present level the
    // product is 1, so the centre keeps its gain beside the folded pair.
    if (in & kSpeakerFrontCenter)
        m.at(kSpeakerFrontCenter, kSpeakerFrontCenter) = LSpeakerMixMatrix::kCentreMixLevel * kSqrt2;
}

void FoldBackCentre(SpeakerGains& m, std::uint64_t out)
{
    const std::uint64_t bc = kSpeakerBackCenter;
    // The first match takes the whole signal. Only the left speaker of a pair is tested, so masks
    // are expected to hold both or neither.
    if (out & kSpeakerBackLeft) {
        m.at(kSpeakerBackLeft, bc) += kHalfPower;
        m.at(kSpeakerBackRight, bc) += kHalfPower;
    } else if (out & kSpeakerSideLeft) {
        m.at(kSpeakerSideLeft, bc) += kHalfPower;
        m.at(kSpeakerSideRight, bc) += kHalfPower;
    } else if (out & kSpeakerFrontLeft) {
        // 0.7071 x 0.7071 puts half the back centre's amplitude into each front speaker.
        m.at(kSpeakerFrontLeft, bc) += LSpeakerMixMatrix::kSurroundMixLevel * kHalfPower;
        m.at(kSpeakerFrontRight, bc) += LSpeakerMixMatrix::kSurroundMixLevel * kHalfPower;
    } else if (out & kSpeakerFrontCenter) {
        m.at(kSpeakerFrontCenter, bc) += LSpeakerMixMatrix::kSurroundMixLevel * kHalfPower;
    }
}

// A surround pair (back or side) that the target lacks; other is the other pair.
void FoldSurroundPair(SpeakerGains& m, std::uint64_t in, std::uint64_t out, std::uint64_t left, std::uint64_t right,
                      std::uint64_t otherLeft, std::uint64_t otherRight)
{
    // A back pair prefers a back centre to the side pair, whereas a side pair tries the back pair
    // first and reaches the back centre only after it.
    if (out & kSpeakerBackCenter && left == kSpeakerBackLeft) {
        m.at(kSpeakerBackCenter, left) += kHalfPower;
        m.at(kSpeakerBackCenter, right) += kHalfPower;
    } else if (out & otherLeft) {
        // If the input feeds the other pair as well, this one joins it at -3 dB, as with 7.1 into
        // 5.1. If not, it simply moves over at unity, as with 5.1 (back) into 5.1.
        const double level = (in & otherLeft) ? kHalfPower : 1.0;
        m.at(otherLeft, left) += level;
        m.at(otherRight, right) += level;
    } else if (out & kSpeakerBackCenter) {
        m.at(kSpeakerBackCenter, left) += kHalfPower;
        m.at(kSpeakerBackCenter, right) += kHalfPower;
    } else if (out & kSpeakerFrontLeft) {
        m.at(kSpeakerFrontLeft, left) += LSpeakerMixMatrix::kSurroundMixLevel;
        m.at(kSpeakerFrontRight, right) += LSpeakerMixMatrix::kSurroundMixLevel;
    } else if (out & kSpeakerFrontCenter) {
        m.at(kSpeakerFrontCenter, left) += LSpeakerMixMatrix::kSurroundMixLevel * kHalfPower;
        m.at(kSpeakerFrontCenter, right) += LSpeakerMixMatrix::kSurroundMixLevel * kHalfPower;
    }
}

void FoldInnerFronts(SpeakerGains& m, std::uint64_t out)
{
    if (out & kSpeakerFrontLeft) {
        m.at(kSpeakerFrontLeft, kSpeakerFrontLeftOfCenter) += 1.0;
        m.at(kSpeakerFrontRight, kSpeakerFrontRightOfCenter) += 1.0;
    } else if (out & kSpeakerFrontCenter) {
        m.at(kSpeakerFrontCenter, kSpeakerFrontLeftOfCenter) += kHalfPower;
        m.at(kSpeakerFrontCenter, kSpeakerFrontRightOfCenter) += kHalfPower;
    }
}

void FoldLowFrequency(SpeakerGains& m, std::uint64_t out)
{
    // kLowFrequencyMixLevel is 0, so these sums change nothing now; a higher level would favour
    // the centre over the front pair.
    if (out & kSpeakerFrontCenter) {
        m.at(kSpeakerFrontCenter, kSpeakerLowFrequency) += LSpeakerMixMatrix::kLowFrequencyMixLevel;
    } else if (out & kSpeakerFrontLeft) {
        m.at(kSpeakerFrontLeft, kSpeakerLowFrequency) += LSpeakerMixMatrix::kLowFrequencyMixLevel * kHalfPower;
        m.at(kSpeakerFrontRight, kSpeakerLowFrequency) += LSpeakerMixMatrix::kLowFrequencyMixLevel * kHalfPower;
    }
}

// The stereo downmix pair is mixed as the front pair.
std::uint64_t AsFrontPair(std::uint64_t mask)
{
    constexpr std::uint64_t kDownmix = kSpeakerStereoLeft | kSpeakerStereoRight;
    // Only a mask of exactly these two bits is replaced, since the folds know nothing of them.
    return mask == kDownmix ? (kSpeakerFrontLeft | kSpeakerFrontRight) : mask;
}

} // namespace

bool LSpeakerMixMatrix::Build(std::uint64_t inMask, std::uint64_t outMask)
{
    // Cleared before the mask check, so a failed call does not leave the gains of an earlier one.
    std::memset(gains, 0, sizeof gains);
    inputs = outputs = 0;
    if (!inMask || !outMask)
        return false;
    const std::uint64_t in = AsFrontPair(inMask);
    const std::uint64_t out = AsFrontPair(outMask);
    // The table takes 32 KiB and is allocated here, so unlike Mix, Build does not suit a thread
    // that must not allocate.
    auto m = std::make_unique<SpeakerGains>();
    for (int bit = 0; bit < kMaxSpeakers; ++bit)
        if (in & out & (std::uint64_t(1) << bit))
            m->g[bit][bit] = 1.0;
    // The folds come after the unity gains because FoldFrontPair overwrites one of them. Otherwise
    // each fold touches only the columns of the speakers it folds.
    const std::uint64_t missing = in & ~out;
    if (missing & kSpeakerFrontCenter)
        FoldCentre(*m, in, out);
    if (missing & (kSpeakerFrontLeft | kSpeakerFrontRight))
        FoldFrontPair(*m, in, out);
    if (missing & kSpeakerBackCenter)
        FoldBackCentre(*m, out);
    if (missing & kSpeakerBackLeft)
        FoldSurroundPair(*m, in, out, kSpeakerBackLeft, kSpeakerBackRight, kSpeakerSideLeft, kSpeakerSideRight);
    if (missing & kSpeakerSideLeft)
        FoldSurroundPair(*m, in, out, kSpeakerSideLeft, kSpeakerSideRight, kSpeakerBackLeft, kSpeakerBackRight);
    if (missing & kSpeakerFrontLeftOfCenter)
        FoldInnerFronts(*m, out);
    if (missing & kSpeakerLowFrequency)
        FoldLowFrequency(*m, out);
    // Speaker bits to channel numbers, in mask order.
    for (int o = 0; o < kMaxSpeakers; ++o) {
        if (!(out & (std::uint64_t(1) << o)))
            continue;
        // i counts only the speakers present: for input mask 0x60F, bits 0 to 3, 9 and 10 become
        // channels 0 to 5.
        int i = 0;
        for (int b = 0; b < kMaxSpeakers; ++b)
            if (in & (std::uint64_t(1) << b))
                gains[outputs][i++] = static_cast<float>(m->g[o][b]);
        ++outputs;
    }
    inputs = LSpeakerLayoutChannels(in);
    return true;
}

void LSpeakerMixMatrix::Mix(const float* in, float* out, int frames) const
{
    // in and out must not overlap, because every output of a frame reads that frame's whole input
    // after earlier outputs have been written.
    for (int f = 0; f < frames; ++f, in += inputs, out += outputs)
        for (int o = 0; o < outputs; ++o) {
            float sum = 0.0f;
            for (int i = 0; i < inputs; ++i)
                sum += gains[o][i] * in[i];
            out[o] = sum;
        }
}
