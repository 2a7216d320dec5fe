#pragma once
// Stands in for the mix while a new master-effect chain is built: silent and
// going nowhere, so that building it (an equaliser primes by reading) never
// moves the decks the player is reading. Under the player lock it is attached
// to a summing source of the mixer and from then on passes the mix through.

#include "LSoundSource.h"

class DJMixGate : public LSoundSourceBase {
public:
    DJMixGate(int rate, unsigned char channels);

    // Under the player lock, before the chain is sought to the player's place:
    // mix must have the gate's rate and channels (it stays silent otherwise).
    // Seeks made while detached are forgotten: the mix is not moved.
    void Attach(const LSoundSource& mix);

    // Feeder thread once attached; no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return attached ? mix.GetPositionSample() : position; }
    int GetEndSample() const override { return attached ? mix.GetEndSample() : kEndlessFrame; }
    void Seek(int frame) override;
    bool ControlMessage(int code, long* value) override { return attached && mix.ControlMessage(code, value); }

private:
    LSoundSource mix;
    int position = 0;
    bool attached = false;
};
