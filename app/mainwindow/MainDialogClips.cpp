// The sample list's selected clip, search, the pad lists kept in step with
// the console, and the menu snapshot's sound clip facts.
#include "MainDialog.h"

#include <unistd.h>

#include "MainSampleList.h"
#include "MainWindowHandlers.h"
#include "MenuState.h"

#include "VKeyCommands.h"

#include "DJConsole.h"
#include "SoundClip.h"

#include "VFloatingSoundClipWindow.h"

#include "LKey.h"

namespace {

constexpr int kTooltipPads = 8;
constexpr int kToggleCommandBase = MainCommand::kFirstTogglePlaySample;

} // namespace

// ---- a clip heard to its end

void MainSampleList::djcntfSoundClipStop(unsigned long id)
{
    if (id < unsigned(m_main.GetConsole().GetSoundClips().Count()))
        VisiblePads().StopClip(unsigned(id));
}

// ---- the selected clip

SoundClip* MainSampleList::SelectedClip() const
{
    const int id = VisiblePads().GetFirstSelectedClipID();
    return id < 0 ? nullptr : m_main.GetConsole().GetSoundClips().Get(static_cast<unsigned long>(id));
}

SoundClip* MainSampleList::SelectedExistingClip()
{
    SoundClip* clip = SelectedClip();
    if (clip != nullptr && access(clip->path.c_str(), F_OK) != 0) {
        m_main.InfoBarToggleMessageDisplay(9, true);
        return nullptr;
    }
    return clip;
}

// ---- keeping the pads in step

void MainSampleList::EvClipGUIUpdate()
{
    VisiblePads().RefreshSoundClipList();
    if (IsSamplesFloating())
        m_main.GetFloatingSamples().EnableControls();
    m_main.EnableControls();
    EvClipBottomPanelGUIUpdate();
}

void MainSampleList::EvClipBottomPanelGUIUpdate()
{
    VSoundClipBottomPanel& panel = VisibleBottomPanel();
    const int pads = VisiblePads().GetRowCount();
    panel.bCanAdd = pads < samplelist::kMaxClips;
    panel.bHasRows = pads > 0;
    panel.bHasSelection = VisiblePads().IsAnyClipsSelected();
    if (IsSamplesFloating())
        m_main.GetFloatingSamples().EnableControls();
    else if (panel.HasWindow())
        panel.EnableControls();
}

void MainSampleList::EvClipSearchTextChange()
{
    char text[kMaxPathBytes] = "";
    VisibleBottomPanel().GetSearchString(text);
    VisiblePads().EvRefreshSearch(text);
    EvClipGUIUpdate();
}

void MainSampleList::RefreshClipList()
{
    VSoundClipGUI& visible = VisiblePads();
    VSoundClipGUI& other = &visible == &m_main.GetSoundClipList() ? m_main.GetFloatingSamples().GetSoundClipList()
                                                                   : m_main.GetSoundClipList();
    visible.ClearAllClips();
    const SoundClipList& clips = m_main.GetConsole().GetSoundClips();
    for (int id = 0; id < clips.Count(); ++id) {
        if (const VSoundClipItem* pad = other.GetSoundClip(unsigned(id)))
            visible.AddSoundClip(pad);
        else
            visible.AddSoundClip(clips.Get(static_cast<unsigned long>(id)));
    }
    visible.EvUpdateLayout();
}

void MainSampleList::UpdateSoundClipTooltips()
{
    if (m_main.GetSoundClipStrip().HasWindow())
        m_main.GetSoundClipStrip().UpdateToolTips();
    const int count = std::min(kTooltipPads, m_main.GetConsole().GetSoundClips().Count());
    for (int i = 0; i < count; ++i) {
        std::string play = "Play the sample.", stop = "Stop the sample.";
        const VKeyCommand* bound = VKeyCommandsSingleton::Instance().FindByCommand(kToggleCommandBase + i);
        if (bound != nullptr && bound->key.code != 0) {
            char key[LKey::kDescriptionBytes] = "";
            bound->key.GetDescription(key);
            play += std::string(" (") + key + ")";
            stop += std::string(" (") + key + ")";
        }
        m_main.GetSoundClipList().UpdateTooltips(unsigned(i), play.c_str(), stop.c_str());
    }
}

// ---- the menus' and the panel's view of the clips

void MainWindowHandlers::FillMenuSnapshot(MenuSnapshot& s)
{
    MainSampleList& clips = m_main.GetSampleList();
    s.selectedPads = clips.VisiblePads().GetSelectedClipAmount();
    const SoundClip* clip = s.selectedPads == 1 ? clips.SelectedClip() : nullptr;
    s.selectedClipFileExists = clip != nullptr && access(clip->path.c_str(), F_OK) == 0;
    s.selectedClipPlaying = clip != nullptr && clip->active;
}

void MainWindowHandlers::EvClipGUIUpdate()
{
    m_main.GetSampleList().EvClipGUIUpdate();
}

void MainWindowHandlers::EvClipBottomPanelGUIUpdate()
{
    m_main.GetSampleList().EvClipBottomPanelGUIUpdate();
}

// The console reports a clip heard to its end.
void MainDialog::djcntfSoundClipStop(unsigned long id)
{
    GetSampleList().djcntfSoundClipStop(id);
}
