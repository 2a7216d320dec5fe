#pragma once
// A cascade of at most four biquad sections (direct form II) over a mono
// source, in double precision: the band filters of beat detection.

#include "LSoundProcess.h"
#include "LSoundProcessBase.h"

class LSPFilterIIRBiquad : public LSoundProcess {
public:
    static constexpr int kMaxSections = 4;

    // table: sections x (b0, b1, b2, a1, a2), not owned; gain scales the input.
    LSPFilterIIRBiquad(int sections, const double (*table)[5], double gain)
        : sections(sections), table(table), gain(gain)
    {
    }
    LSoundSource OpenSource(LSoundSource& upstream) override;

private:
    int sections;
    const double (*table)[5];
    double gain;
};

class LSRCFilterIIRBiquad : public LSoundProcessBase {
public:
    LSRCFilterIIRBiquad(const LSoundSource& upstream, int sections, const double (*table)[5], double gain);
    // Filters the mono stream in place; no allocation. A seek keeps the state.
    void Read(int* buffer, int frames) override;

private:
    int sections;
    const double (*table)[5];
    double gain;
    double w1[LSPFilterIIRBiquad::kMaxSections] = {};
    double w2[LSPFilterIIRBiquad::kMaxSections] = {};
};
