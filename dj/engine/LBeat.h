#pragma once
// One onset found by beat detection: a node of the record's onset list.

struct LBeat {
    LBeat* next = nullptr;
    int position = 0;    // samples from the start of the track (frame x hop)
    int frame = 0;       // index in its band's energy envelope
    double strength = 0; // percent of the strongest onset of its band
    int band = 0;        // the analysed signal, 0..10
};
