#pragma once
// Loops and samples: the pads' play, stop and toggle (a pad without a clip
// does nothing, an invalid clip is told, a clip started while the output is
// off never stays active), their loop switch and volume slider (kept in the
// list file), sync and pitch lock (which wait for the clip's tempo), and the
// sample list's commands handed to the list and the companion editor; its
// command rows and the sample panel's messages. A pad is a clip's place in
// the list, from 0.

class CommandTable;

namespace samplelist {

// What the deck choice of a clip's sync reads of each deck.
struct SyncDeckFacts {
    bool valid = false;   // the clip's beat fits the deck's (ratio 0.5 to 1.5)
    bool playing = false;
    int syncRole = 0;     // 2: slave
    int volumeDb = 0;
};
// 0 deck A, 1 deck B, 9 none: the only deck that fits; of two playing, the
// master of a slave, else the louder; else the only one playing, else the
// one loaded last.
int ChooseSyncDeck(const SyncDeckFacts& a, const SyncDeckFacts& b, int lastLoadedDeck);

} // namespace samplelist

// The console's sound clips.
class SampleClips {
public:
    virtual ~SampleClips() = default;
    virtual int Count() const = 0;
    // Its file could be opened.
    virtual bool IsValid(int pad) const = 0;
    virtual bool IsActive(int pad) const = 0;
    virtual void Start(int pad) = 0;
    virtual void Stop(int pad) = 0;
    virtual bool IsOutputRunning() const = 0;
    virtual bool IsAnyActive() const = 0;
    // After a start with no output: no clip waits to be heard later.
    virtual void SetAllInactive() = 0;
};

// The pads the user sees (the docked list or the floating window's).
class SamplePadView {
public:
    virtual ~SamplePadView() = default;
    // The alert for a clip whose file could not be opened.
    virtual void ShowInvalid(int pad) = 0;
    virtual void ShowPlaying(int pad) = 0;
    virtual void ShowStopped(int pad) = 0;
    // The loop switch back as it was.
    virtual void RevertLoop(int pad) = 0;
};

// A clip's loop and volume, and the list file that keeps them.
class SampleClipSettings {
public:
    virtual ~SampleClipSettings() = default;
    virtual void SetLoop(int pad, bool on) = 0;
    // In decibels.
    virtual void SetVolume(int pad, signed char volume) = 0;
    // The console passes the change on to a clip that plays.
    virtual void ApplyLoopWhilePlaying(int pad) = 0;
    virtual void ApplyVolumeWhilePlaying(int pad) = 0;
    virtual void SaveList() = 0;
    // Once a stream of changes rests.
    virtual void SaveListSoon() = 0;
};

// A clip's tempo, as its sync and pitch lock need it.
class SampleTempo {
public:
    virtual ~SampleTempo() = default;
    // Its file failed to play.
    virtual bool PlayFailed(int pad) const = 0;
    // 0 or less while it is measured; 1 or less when it could not be.
    virtual double Bpm(int pad) const = 0;
    // What the choice of the deck to sync to reads of deck 0 or 1.
    virtual samplelist::SyncDeckFacts DeckFacts(int pad, int deck) const = 0;
    virtual int LastLoadedDeck() const = 0;
    // False when the console refused it (the reason shown on the pad).
    virtual bool Sync(int pad, int deck) = 0;
    virtual void Unsync(int pad) = 0;
    virtual void PitchLock(int pad, bool on) = 0;
};

// What a pad's sync and pitch lock switches show.
class SampleTempoView {
public:
    virtual ~SampleTempoView() = default;
    // The switch back as it was, after a clip failed to play.
    virtual void RevertSync(int pad) = 0;
    virtual void RevertPitchLock(int pad) = 0;
    // The sync switch off.
    virtual void ResetSync(int pad) = 0;
    // The alert: the tempo is being measured, with how far it got.
    virtual void ShowStillMeasuring(int pad) = 0;
    // The alert: the tempo could not be measured, set it by hand.
    virtual void ShowNoBpm() = 0;
    // On the pad: no deck's beat fits the clip's.
    virtual void ShowNoDeckFits(int pad) = 0;
};

// The sample list's file commands; each asks the user what it needs.
class SampleListFiles {
public:
    virtual ~SampleListFiles() = default;
    virtual void AddFiles() = 0;
    virtual void AddFolder() = 0;
    // From the stock sound library.
    virtual void Download() = 0;
    virtual void Import() = 0;
    virtual void Export() = 0;
    // Files dropped on the panel (the sender's drop record).
    virtual void AddDropped(const void* files) = 0;
};

// The sample list's edits of its clips.
class SampleListEdits {
public:
    virtual ~SampleListEdits() = default;
    // The selected pads and their clips; false when none went.
    virtual bool RemoveSelected() = 0;
    // The clips the panel removed itself (ids ending with -1): out of the BPM
    // queue and the console.
    virtual void Removed(const int* ids) = 0;
    // Asks the user before every clip goes.
    virtual bool ConfirmClear() = 0;
    // Every pad and its clip.
    virtual void RemoveAll() = 0;
    // The first selected pad; -1 for none.
    virtual int FirstSelected() const = 0;
    // The clip and its pad first in the list.
    virtual void MoveToTop(int pad) = 0;
    // The selected clip's BPM dialog, or its file in the companion editor.
    virtual void EditBpm() = 0;
    virtual void EditWithEditor() = 0;
};

// Safe Live Mode as clearing the list meets it.
class SampleSafeLive {
public:
    virtual ~SampleSafeLive() = default;
    virtual bool SafeLiveMode() const = 0;
    // Tells the user why the list stays.
    virtual void ShowRefusal() = 0;
};

// The samples panel around the pads.
class SamplePanel {
public:
    virtual ~SamplePanel() = default;
    virtual void ShowTab() = 0;
    // The pads, the floating window, the menus and the panel's buttons.
    virtual void Refresh() = 0;
    // The panel's buttons and the menus follow the pads' selection.
    virtual void SelectionChanged() = 0;
    // Only the pads matching the panel's search text show.
    virtual void SearchChanged() = 0;
    // The first pads' tips name the keys that toggle them.
    virtual void UpdateKeyTips() = 0;
};

class Samples {
public:
    static constexpr const char* kOwner = "samples";

    Samples(SampleClips& clips, SamplePadView& pads, SampleClipSettings& clipSettings, SampleTempo& tempo,
            SampleTempoView& tempoView, SampleListFiles& files, SampleListEdits& edits, SampleSafeLive& safeLive,
            SamplePanel& panel)
        : m_clips(clips), m_pads(pads), m_clipSettings(clipSettings), m_tempo(tempo), m_tempoView(tempoView),
          m_files(files), m_edits(edits), m_safeLive(safeLive), m_panel(panel)
    {
    }

    // A clip playing already goes on.
    void Play(int pad);
    void Stop(int pad);
    void TogglePlay(int pad);
    // An invalid clip's switch goes back, and the user is told.
    void SetLoop(int pad, bool on);
    void SetVolume(int pad, signed char volume);
    // Both wait for a measured tempo; sync also for a deck whose beat fits.
    void SetSync(int pad, bool on);
    void SetPitchLock(int pad, bool on);
    // Shows the samples tab; the list is written and the pads refresh only
    // when some went.
    void RemoveSelected();
    void MoveSelectedToTop();
    // After the user's confirmation; Safe Live Mode keeps a list that plays.
    void Clear();

    // The list's commands, Play, Stop and Toggle of each pad, and the sample
    // panel's messages. False when the table refused one.
    bool Register(CommandTable& table);

private:
    bool HasPad(int pad) const { return pad >= 0 && pad < m_clips.Count(); }

    SampleClips& m_clips;
    SamplePadView& m_pads;
    SampleClipSettings& m_clipSettings;
    SampleTempo& m_tempo;
    SampleTempoView& m_tempoView;
    SampleListFiles& m_files;
    SampleListEdits& m_edits;
    SampleSafeLive& m_safeLive;
    SamplePanel& m_panel;
};
