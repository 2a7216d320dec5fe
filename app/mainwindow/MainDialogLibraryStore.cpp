// The window's own store of the files it keeps between runs.
#include "MainDialog.h"
#include "MainWindowLibraryStore.h"
#include "MainDialogVideo.h"
#include "MainSampleList.h"

#include "LProcessInterfaceVoid.h"

// Default returns true for any other kind, so a caller sees failure only from a store that was
// really read.
bool MainWindowLibraryStore::Load(Kind kind, LProcessInterface* job)
{
    // Stands in for a null job so the loaders can take a reference; it dies on return, so a loader
    // must not keep it.
    LProcessInterfaceVoid quiet;
    LProcessInterface& progress = job != nullptr ? *job : quiet;
    switch (kind) {
    case kAudioLibrary:
        m_main.LoadDJLibrary(progress);
        // Counted after the load, so the flag describes the library as it is now.
        m_main.m_libraryEmpty = m_main.GetAudioLibrary().GetCount() == 0;
        return m_main.IsAudioLibraryLoaded();
    case kEffectChain:
        return m_main.LoadDJEffectChain(progress);
    case kSampleLibrary:
        return m_main.GetSampleList().LoadSoundClipLibrary(progress);
    case kVideoLibrary:
        return m_main.GetVideo().LoadVideoLibrary(progress);
    default:
        return true;
    }
}

// An unlisted kind has nothing to write and counts as saved.
bool MainWindowLibraryStore::Save(Kind kind)
{
    switch (kind) {
    case kAudioLibrary:
        return m_main.SaveDJLibrary();
    case kEffectChain:
        return m_main.SaveDJEffectChain();
    case kSampleLibrary:
        return m_main.GetSampleList().SaveSoundClipLibrary();
    case kVideoLibrary:
        return m_main.GetVideo().SaveVideoLibrary();
    default:
        return true;
    }
}

bool MainWindowLibraryStore::LoadEffectChainFile(const char* path, LProcessInterface* job)
{
    LProcessInterfaceVoid quiet;
    if (!m_main.LoadEffectChain(path, job != nullptr ? *job : quiet))
        return false;
    // Reached only after a successful load, so a failed one leaves the panels unrefreshed.
    m_main.GetDeckEffectsInUse().LoadEffectChainUpdateGUI();
    return true;
}
