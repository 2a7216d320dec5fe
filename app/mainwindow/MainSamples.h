/*
 * Declares one object that both owns the Samples feature and serves as its window side. Commands
 * enter through Feature(); Samples then calls back through the overridden ports, which pass the
 * work on to the borrowed shell, menus, console and strip. Everything the feature learns or
 * changes through these ports thus passes through this class.
 */
#pragma once
// Loops and samples over the window: its ports reach the console's sound
// clips, the visible pads, the sample list and the companion editor,
// through the shell's ports.

#include "MainShellPorts.h"
#include "Samples.h"

// The constructor passes *this nine times, once for each base, and each argument converts to the
// port type that Samples expects. A new port needs a base here and one more argument there.
class MainSamples final : public SampleClips,
                          public SamplePadView,
                          public SampleClipSettings,
                          public SampleTempo,
                          public SampleTempoView,
                          public SampleListFiles,
                          public SampleListEdits,
                          public SampleSafeLive,
                          public SamplePanel {
public:
    // console and strip: the window's own (the pads play on them).
    MainSamples(ShellSampling& sampling, ShellMenus& menus, DJConsole& console, DJConsoleGUI& strip)
        : m_sampling(sampling),
          m_menus(menus),
          m_console(console),
          m_strip(strip),
          m_samples(*this, *this, *this, *this, *this, *this, *this, *this, *this)
    {
    }
    // Not copyable: m_samples was built on this very object as its ports, so a copied one would
    // still be tied to the original.
    MainSamples(const MainSamples&) = delete;
    MainSamples& operator=(const MainSamples&) = delete;

    // The reference points into this object and is valid only as long as it lives.
    Samples& Feature() { return m_samples; }

    int Count() const override;
    bool IsValid(int pad) const override;
    bool IsActive(int pad) const override;
    void Start(int pad) override;
    void Stop(int pad) override;
    bool IsOutputRunning() const override;
    bool IsAnyActive() const override;
    void SetAllInactive() override;

    void ShowInvalid(int pad) override;
    void ShowPlaying(int pad) override;
    void ShowStopped(int pad) override;
    void RevertLoop(int pad) override;

    void SetLoop(int pad, bool on) override;
    void SetVolume(int pad, signed char volume) override;
    void ApplyLoopWhilePlaying(int pad) override;
    void ApplyVolumeWhilePlaying(int pad) override;
    void SaveList() override;
    void SaveListSoon() override;

    bool PlayFailed(int pad) const override;
    double Bpm(int pad) const override;
    samplelist::SyncDeckFacts DeckFacts(int pad, int deck) const override;
    int LastLoadedDeck() const override;
    // False means the sync was refused and the user has already been told, so the caller need not
    // show another alert.
    bool Sync(int pad, int deck) override;
    void Unsync(int pad) override;
    void PitchLock(int pad, bool on) override;

    void RevertSync(int pad) override;
    void RevertPitchLock(int pad) override;
    void ResetSync(int pad) override;
    void ShowStillMeasuring(int pad) override;
    void ShowNoBpm() override;
    void ShowNoDeckFits(int pad) override;

    void AddFiles() override;
    void AddFolder() override;
    void Download() override;
    void Import() override;
    void Export() override;
    void AddDropped(const void* files) override;

    bool RemoveSelected() override;
    // ids holds one slot a pad, with -1 for an empty one.
    void Removed(const int* ids) override;
    bool ConfirmClear() override;
    void RemoveAll() override;
    int FirstSelected() const override;
    void MoveToTop(int pad) override;
    void EditBpm() override;
    void EditWithEditor() override;

    bool SafeLiveMode() const override;
    void ShowRefusal() override;

    void ShowTab() override;
    void Refresh() override;
    void SelectionChanged() override;
    void SearchChanged() override;
    void UpdateKeyTips() override;

private:
    // Borrowed, not owned: all four must outlive this object.
    ShellSampling& m_sampling;
    ShellMenus& m_menus;
    DJConsole& m_console;
    DJConsoleGUI& m_strip;
    // Declared last so that the references above are set before Samples is built on *this, and so
    // that it is destroyed before the rest of the object.
    Samples m_samples;
};
