#pragma once

#include "APFilter.h"
#include "CombFilter.h"
#include "LSoundProcessBase.h"
#include "LdB.h"

#include <memory>

// The room network: a mono sum of the input feeds 8 damped comb filters in
// parallel and then 4 all-passes in series, one network per side, the right one's
// lines slightly longer; wet and dry are mixed back per side. Single precision.
class LSRCReverb3 : public LSoundProcessBase {
public:
    static constexpr int kCombCount = 8;
    static constexpr int kAllPassCount = 4;
    static const int arCombLeftFilterLength[kCombCount];
    static const int arCombRightFilterLength[kCombCount];
    static const int arLeftAPFilterLength[kAllPassCount];
    static const int arRightAPFilterLength[kAllPassCount];

    // decay is held within 1..4000 ms and diffusion within 0..100, so the network
    // always decays.
    LSRCReverb3(LSoundSource& upstream, int decay, unsigned char diffusion, LdB<signed char> wet,
                LdB<signed char> dry);

    // Feeder thread: no allocation; any number of frames (in pieces of 8192).
    // Mono sources get the left network alone; with more than two channels the
    // first two are the pair and the others take the dry gain only.
    void Read(int* buffer, int frames) override;
    // Silences the network and renders up to 8192 frames before the position so
    // the tail of the audio before it is there when playing resumes.
    void Seek(int frame) override;

    // Clears every line and recomputes the gains from the settings.
    void Update();

    const CombFilter& GetLeftComb(int i) const { return combLeft[i]; }
    const CombFilter& GetRightComb(int i) const { return combRight[i]; }
    const APFilter& GetLeftAllPass(int i) const { return allPassLeft[i]; }
    const APFilter& GetRightAllPass(int i) const { return allPassRight[i]; }
    float GetRoomFeedback() const { return roomFeedback; }
    float GetDamping() const { return damping; }
    float GetWetGain() const { return wet1; }
    float GetDryGain() const { return dryGain; }

private:
    void ReadPiece(int* buffer, int frames);

    int decay;
    unsigned char diffusion;
    LdB<signed char> wet;
    LdB<signed char> dry;
    float inputGain = 0;
    float roomFeedback = 0;
    float damping = 0;
    float wet1 = 0;
    float wet2 = 0;
    float dryGain = 0;
    CombFilter combLeft[kCombCount];
    CombFilter combRight[kCombCount];
    APFilter allPassLeft[kAllPassCount];
    APFilter allPassRight[kAllPassCount];
    // Where the seek's pre-roll is rendered.
    std::unique_ptr<int[]> preRoll;
};
