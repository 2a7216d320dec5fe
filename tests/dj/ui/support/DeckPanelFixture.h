#pragma once
// A deck panel on a deck of its own (and a second one for deck B) in a
// recording main window: every message the panels send is kept, and a short
// generated track is ready to load.

#include "DJDeckGUI.h"
#include "LMenu.h"
#include "LThreadRunOnMainThread.h"
#include "SliderTestSupport.h"
#include "support/DeckTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DeckPanelFixture : public ::testing::Test {
protected:
    DeckFixtureFolder files;
    FakeConsole console;
    DJDeck deck { kDeckA, console };
    DJDeck deckB { kDeckB, console };
    SliderOwner host;
    DJDeckGUI panel, panelB;
    std::string track; // 20 s of a sine

    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        track = files.Sox("tone.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "20", "sine", "220" });
        ASSERT_FALSE(track.empty());
        ASSERT_TRUE(host.CreateResizableModelessWindow(1220, 420));
        for (int id = 1; id <= 120; ++id)
            host.HandleInterWinMessage(host, id);
        Show(panel, deck, 0);
        Show(panelB, deckB, 610);
        Sent();
    }
    void TearDown() override
    {
        if (GtkWidget* menu = LMenu::GetOpenPopup())
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    }

    void Show(DJDeckGUI& p, DJDeck& d, int x)
    {
        p.Init(host, &d);
        p.MovePixels(x, 0, 600, 400);
        p.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, p.FindControl(DJDeckGUI::kIdPitch)));
    }

    SliderMessages Sent()
    {
        SettleDisplay();
        return host.Take();
    }
    std::vector<int> Commands()
    {
        SettleDisplay();
        std::vector<int> taken;
        taken.swap(host.commands);
        return taken;
    }
    void Load(DJDeck& d, int samplesPerBeat = 0) { ASSERT_TRUE(d.Load(track.c_str(), samplesPerBeat, 0)); }
};
