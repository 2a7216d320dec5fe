#pragma once
// The EQ displays with their notice timer on a clock the test moves, and a
// display shown in an owner window that records message 10.

#include "EffectWindowSupport.h"
#include "LUserSetting.h"
#include "support/ModalTestSupport.h"

#include <cstdint>
#include <string>

template <class Display>
class FakeClock : public Display {
public:
    int64_t now = 0;
    int64_t deadline = -1;
    int arms = 0;
    void Advance(int64_t ms)
    {
        now += ms;
        if (deadline >= 0 && now >= deadline) {
            deadline = -1;
            this->EvTimer(Display::kNoticeTimer);
        }
    }

protected:
    void ArmNoticeTimer() override
    {
        ++arms;
        deadline = now + Display::kNoticeDelayMs;
    }
};

// The shape dialogs start from their defaults.
inline void ForgetShapeDialogValues()
{
    for (const char* section : { "LEQBandPassDlg", "LEQNotchDlg", "LEQHighPassDlg", "LEQHighShelfDlg" })
        LUserSettingDeleteSection(section);
}

inline int CountMessages(EffectOwner& owner, int id)
{
    Drain();
    return int(std::count_if(owner.messages.begin(), owner.messages.end(), [id](auto& m) { return m.id == id; }));
}

// Answers the next shape dialog of type T: run(dialog) while it is up, then
// the command (OK or Cancel) ends it.
template <class T, class Run>
void AnswerDialog(Run run, int command, std::string* caption = nullptr)
{
    WhenReady([] { return OpenWindowOf<T>() != nullptr; }, [run, command, caption] {
        T& dialog = *OpenWindowOf<T>();
        if (caption != nullptr)
            *caption = gtk_window_get_title(GTK_WINDOW(dialog.GetGtkWindow()));
        run(dialog);
        dialog.SendCommand(command);
    });
}
