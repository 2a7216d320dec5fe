// The menu snapshot's sound clip facts and the clips' notices from the
// console.
#include "MainDialog.h"

#include <unistd.h>

#include "MainSampleList.h"
#include "MenuState.h"

#include "DJConsole.h"
#include "SoundClip.h"

#include "VFloatingSoundClipWindow.h"

// ---- the menus' and the panel's view of the clips

void MainDialog::FillClipMenuSnapshot(MenuSnapshot& s)
{
    MainSampleList& clips = GetSampleList();
    s.selectedPads = clips.VisiblePads().GetSelectedClipAmount();
    const SoundClip* clip = s.selectedPads == 1 ? clips.SelectedClip() : nullptr;
    s.selectedClipFileExists = clip != nullptr && access(clip->path.c_str(), F_OK) == 0;
    s.selectedClipPlaying = clip != nullptr && clip->active;
}

// The console reports a clip heard to its end.
void MainDialog::djcntfSoundClipStop(unsigned long id)
{
    GetSampleList().djcntfSoundClipStop(id);
}
