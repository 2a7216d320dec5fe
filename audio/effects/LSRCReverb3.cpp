/*
 * Adds reverberation in place: each piece is pulled from the upstream into the caller's buffer,
 * run frame by frame through the combs and all-passes and mixed with the dry signal. The filters
 * keep their contents from piece to piece, so splitting a request does not break the tail.
 * Construction and seeking both go through Update, which silences the lines and derives the gains.
 */
#include "LSRCReverb3.h"

#include "LEffectMath.h"
#include "LSPReverb3.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kRateScale = 2.2675737e-5f;  // 1 / 44100: the tables are for 44.1 kHz
constexpr float kAllPassFeedback = 0.5f;
constexpr float kRoomFeedbackPerMs = 7e-5f;
constexpr float kRoomFeedbackBase = 0.7f;
constexpr float kDampingPerUnit = 0.004f;
constexpr double kDecibelToExponent = 0.05;
constexpr float kWetScale = 3.0f;
constexpr float kDryScale = 2.0f;
constexpr float kInputGain = 0.015f;
constexpr int kPieceFrames = kMaxReadFrames;

// Truncates to whole samples: at 48000 Hz the scale is about 1.088, so a 1116-sample line becomes
// 1214.
int ScaledLength(int length44100, float scale)
{
    return static_cast<int>(static_cast<float>(length44100) * scale);
}

// Turns amplitude decibels into a linear factor: 0 gives 1, -20 gives 0.1.
float LevelGain(LdB<signed char> level)
{
    return static_cast<float>(std::pow(10.0, level.Get() * kDecibelToExponent));
}
} // namespace

const int LSRCReverb3::arCombLeftFilterLength[kCombCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int LSRCReverb3::arCombRightFilterLength[kCombCount] = {1139, 1211, 1300, 1379, 1455, 1514, 1580, 1640};
const int LSRCReverb3::arLeftAPFilterLength[kAllPassCount] = {556, 441, 341, 225};
const int LSRCReverb3::arRightAPFilterLength[kAllPassCount] = {579, 464, 364, 248};

LSRCReverb3::LSRCReverb3(LSoundSource& source, int decayMs, unsigned char diffusionValue, LdB<signed char> wetLevel,
                         LdB<signed char> dryLevel)
    : LSoundProcessBase(source),
      decay(std::clamp(decayMs, LSPReverb3::kMinDecayMs, LSPReverb3::kMaxDecayMs)),
      diffusion(std::min(diffusionValue, LSPReverb3::kMaxDiffusion)),
      wet(wetLevel),
      dry(dryLevel)
{
    // Sized for the longest pre-roll, so that Seek need not allocate.
    preRoll = LNewClearedLine<int>(static_cast<long>(channels) * kPieceFrames);
    const float scale = static_cast<float>(sampleRate) * kRateScale;
    for (int i = 0; i < kCombCount; ++i) {
        combLeft[i].Init(ScaledLength(arCombLeftFilterLength[i], scale));
        combRight[i].Init(ScaledLength(arCombRightFilterLength[i], scale));
    }
    for (int i = 0; i < kAllPassCount; ++i) {
        allPassLeft[i].Init(ScaledLength(arLeftAPFilterLength[i], scale), kAllPassFeedback);
        allPassRight[i].Init(ScaledLength(arRightAPFilterLength[i], scale), kAllPassFeedback);
    }
    Update();
}

void LSRCReverb3::Update()
{
    for (CombFilter& comb : combLeft)
        comb.ClearBuffer();
    for (CombFilter& comb : combRight)
        comb.ClearBuffer();
    for (APFilter& allPass : allPassLeft)
        allPass.ClearBuffer();
    for (APFilter& allPass : allPassRight)
        allPass.ClearBuffer();
    // The clamped decay keeps the feedback below 1, from about 0.7 at 1 ms to 0.98 at 4000 ms, so
    // the combs die out. Diffusion 100 gives a damping of 0.4.
    roomFeedback = static_cast<float>(decay) * kRoomFeedbackPerMs + kRoomFeedbackBase;
    damping = static_cast<float>(diffusion) * kDampingPerUnit;
    wet1 = LevelGain(wet) * kWetScale;
    // With no cross-feed, each side's wet signal comes from its own network alone.
    wet2 = 0;
    dryGain = LevelGain(dry) * kDryScale;
    inputGain = kInputGain;
    for (CombFilter& comb : combLeft) {
        comb.SetFeedback(roomFeedback);
        comb.SetDamp(damping);
    }
    for (CombFilter& comb : combRight) {
        comb.SetFeedback(roomFeedback);
        comb.SetDamp(damping);
    }
}

void LSRCReverb3::Read(int* buffer, int frames)
{
    for (int done = 0; done < frames;) {
        const int piece = std::min(frames - done, kPieceFrames);
        ReadPiece(buffer + static_cast<long>(done) * channels, piece);
        done += piece;
    }
}

void LSRCReverb3::ReadPiece(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    const bool stereo = channels >= 2;
    for (int i = 0; i < frames; ++i) {
        int* frame = buffer + static_cast<long>(i) * channels;
        const float inLeft = static_cast<float>(frame[0]);
        // A mono source leaves the right input at 0, so it drives the network half as hard as the
        // same signal on two channels would.
        const float inRight = stereo ? static_cast<float>(frame[1]) : 0.0f;
        const float u = (inLeft + inRight) * inputGain;
        float left = 0;
        float right = 0;
        for (int c = 0; c < kCombCount; ++c) {
            left += combLeft[c].Step(u);
            right += combRight[c].Step(u);
        }
        for (int a = 0; a < kAllPassCount; ++a) {
            left = allPassLeft[a].Step(left);
            right = allPassRight[a].Step(right);
        }
        // The dry share uses the input saved above, because this write replaces it in the buffer.
        frame[0] = LTruncToInt(left * wet1 + right * wet2 + inLeft * dryGain);
        if (!stereo)
            continue;
        frame[1] = LTruncToInt(right * wet1 + left * wet2 + inRight * dryGain);
        for (int c = 2; c < channels; ++c)
            frame[c] = LTruncToInt(static_cast<float>(frame[c]) * dryGain);
    }
}

void LSRCReverb3::Seek(int frame)
{
    // The lines are cleared first so that nothing from the old position rings on.
    Update();
    // Frame 20000 rewinds the upstream to 11808 and renders 8192 frames; frame 1000 has only 1000
    // before it. The render leaves the upstream at the requested frame, and its output is not
    // played.
    const int preRollFrames = std::clamp(frame, 0, kPieceFrames);
    upstream.Seek(frame - preRollFrames);
    if (preRollFrames > 0 && preRoll)
        ReadPiece(preRoll.get(), preRollFrames);
}
