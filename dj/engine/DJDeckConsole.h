#pragma once
// What a deck asks of the console that owns it. The console implements it; a
// deck keeps a reference and never owns it.

class DJDeckConsole {
public:
    // Frames queued in the output and not heard yet; with withHeadphoneSplit
    // true, a second device's split ring adds what waits in it.
    virtual int GetLag(bool withHeadphoneSplit) = 0;
    // True when the headphone (cue) output can be used.
    virtual bool CheckHeadphones() = 0;

protected:
    ~DJDeckConsole() = default;
};
