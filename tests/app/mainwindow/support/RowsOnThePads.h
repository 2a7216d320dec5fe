#pragma once
// Every row the library list shows, selected and let go over the middle of
// the sample pads, as a drag from the list ends there. Call it under
// ASSERT_NO_FATAL_FAILURE: it stops the test when the list or the pads are
// not there.
#include "LListView.h"
#include "LScreenGeometry.h"
#include "MainDialog.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

inline void DropAllRowsOnThePads(MainDialog& main)
{
    main.RefreshAudioLibrary();
    LListView* list = main.GetVisibleLibraryGui().GetList();
    ASSERT_NE(list, nullptr);
    list->SelectAll();
    main.SelectTabCommand(MainTabs::kSamples);
    LScreenRect pads;
    ASSERT_TRUE(RunLoopUntil([&] { return LScreenRectOfView(main.GetSoundClipList(), pads) && pads.width > 10; }));
    main.EvTrackDragFinish(pads.x + pads.width / 2, pads.y + pads.height / 2);
}
