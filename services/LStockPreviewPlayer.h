#pragma once
// What the stock window plays previews through. The program hands it the
// console's sound-clip player; while the window is open it takes the
// player's notices (time, level, stop) and gives them back when it closes.

#include "LSoundPlayerNotify.h"
#include "LSoundSource.h"

class LStockPreviewPlayer {
public:
    virtual ~LStockPreviewPlayer() = default;
    // Starts the preview file at path; false when it cannot be played.
    virtual bool StockPlay(const char* path) = 0;
    // Stops a playing preview (which then reports its stop).
    virtual void StockStop() = 0;
    virtual bool StockIsPlaying() const = 0;
    // Notices go to target under tag 0 until StockReleaseNotify gives the
    // previous receiver and its tag back.
    virtual void StockTakeNotify(LSoundPlayerNotify* target) = 0;
    virtual void StockReleaseNotify() = 0;
};

// The preview player over a self-running player (LSoundPlayerTemplate or
// anything with its Start, Stop, IsRunning, notify and notifyValue); open
// makes the decoder of a preview file.
template <class Player>
class LStockPreviewPlayerOn : public LStockPreviewPlayer {
public:
    using Opener = LSoundSource (*)(const char* path);

    LStockPreviewPlayerOn(Player& player, Opener open) : rPlayer(player), pOpen(open) { }
    ~LStockPreviewPlayerOn() override { StockReleaseNotify(); }

    bool StockPlay(const char* path) override
    {
        rPlayer.Stop();
        if (pOpen == nullptr)
            return false;
        LSoundSource source = pOpen(path);
        return !source.Error() && rPlayer.Start(source, 0);
    }
    void StockStop() override { rPlayer.Stop(); }
    bool StockIsPlaying() const override { return rPlayer.IsRunning(); }
    void StockTakeNotify(LSoundPlayerNotify* target) override
    {
        if (!bTaken) {
            pPrevious = rPlayer.notify;
            iPreviousValue = rPlayer.notifyValue;
            bTaken = true;
        }
        rPlayer.notify = target;
        rPlayer.notifyValue = 0;
    }
    void StockReleaseNotify() override
    {
        if (!bTaken)
            return;
        rPlayer.notify = pPrevious;
        rPlayer.notifyValue = iPreviousValue;
        bTaken = false;
    }

private:
    Player& rPlayer;
    Opener pOpen;
    LSoundPlayerNotify* pPrevious = nullptr;
    long iPreviousValue = 0;
    bool bTaken = false;
};
