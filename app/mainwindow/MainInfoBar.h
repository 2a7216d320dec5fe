#pragma once
// The main window's info bar, which tells the window each time it was hidden:
// a click on a button or the close box hides it before the element's command
// is sent, and whatever waits for the bar is served then.

#include <functional>
#include <utility>

#include "LInfoBar.h"

class MainInfoBar final : public LInfoBar<LMainWindow> {
public:
    MainInfoBar(LMainWindow& owner, std::function<void()> hidden)
        : LInfoBar<LMainWindow>(owner), m_hidden(std::move(hidden))
    {
    }

    void Hide() override
    {
        const bool was = IsShown();
        LInfoBar<LMainWindow>::Hide();
        if (was && m_hidden)
            m_hidden();
    }

private:
    std::function<void()> m_hidden;
};
