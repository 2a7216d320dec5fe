#pragma once
// The files the window keeps between runs, loaded and saved by the window.

#include "MainDialogServices.h"

class MainDialog;

// A kind whose owner is not built yet loads as "nothing there" and is never
// written.
class MainWindowLibraryStore : public MainLibraryStore {
public:
    explicit MainWindowLibraryStore(MainDialog& main) : m_main(main) { }
    bool Load(Kind kind, LProcessInterface* job) override;
    bool Save(Kind kind) override;
    bool LoadEffectChainFile(const char* path, LProcessInterface* job) override;

private:
    MainDialog& m_main;
};
