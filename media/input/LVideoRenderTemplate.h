#pragma once
// A paint control that is also a video sink: a ring of four frame slots
// between the thread that writes frames and the main thread that shows the
// newest, and the control's mouse clicks passed to its window as
// inter-window messages.
//
// Locks: the ring lock guards the two slot numbers only and is never held
// while a slot's lock is taken; a slot's lock is held by the writer for the
// copy and by the painter while it reads the slot.

#include "LRecursiveMutex.h"
#include "LVideoRenderFrame.h"
#include "LVideoSinkBase.h"

template <class TControl>
class LVideoRenderTemplate : public TControl, public LVideoSinkBase {
public:
    static constexpr int kSlots = 4;
    static constexpr int kNoSlot = -1;

    LVideoRenderTemplate() = default;

    // The slot the next write goes to (after the last one, the first),
    // now taken as the write slot.
    int AdvanceWriteSlot()
    {
        LRecursiveMutexLocker locker(mRingLock);
        iWriteSlot = iWriteSlot + 1 >= kSlots ? 0 : iWriteSlot + 1;
        return iWriteSlot;
    }
    void SetDisplaySlot(int slot)
    {
        LRecursiveMutexLocker locker(mRingLock);
        iDisplaySlot = slot;
    }
    int GetDisplaySlot()
    {
        LRecursiveMutexLocker locker(mRingLock);
        return iDisplaySlot;
    }
    int GetWriteSlot()
    {
        LRecursiveMutexLocker locker(mRingLock);
        return iWriteSlot;
    }
    LVideoRenderFrame& GetSlot(int slot) { return mSlots[slot]; }

    void EvLButtonDown(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kLeftDown); }
    void EvLButtonUp(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kLeftUp); }
    void EvRButtonDown(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kRightDown); }
    void EvRButtonUp(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kRightUp); }
    void EvDoubleClick(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kDoubleClick); }
    void EvMouseMove(int, int) override { SendId(LVideoDisplaySinkCallbackInterWins::kMouseMove); }

protected:
    void SendId(int which)
    {
        const int id = mMessageIds.ids[which];
        if (id != -1)
            this->SendParentInterWinMessage(id, 0, 0);
    }

    // Before the first write: the first write goes to the first slot, and
    // nothing is shown.
    int iWriteSlot = kSlots - 1;
    int iDisplaySlot = kNoSlot;
    LVideoRenderFrame mSlots[kSlots];
    LRecursiveMutex mRingLock;
    LVideoDisplaySinkCallbackInterWins mMessageIds;
};
