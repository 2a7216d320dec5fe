#pragma once
// The actions of the command dispatch that the main window carries out
// itself: its tab bar, info bar and tutorial. Owners built later add theirs
// here.

#include "MainDialogRoles.h"

class MainDialog;

class MainWindowHandlers : public MainDialogHandlers {
public:
    explicit MainWindowHandlers(MainDialog& main) : m_main(main) { }

    bool Provides(MainRole role) const override;

    bool SelectTabWithDataTag(int tag) override;
    void EvTabChanged() override;
    void EvTabRightClicked() override;
    void CmHideCurrentlyVisibleMessage() override;
    void EvTutorialEvents(long step) override;

private:
    MainDialog& m_main;
};
