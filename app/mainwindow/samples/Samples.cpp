/*
 * Plays, stops, loops and syncs sound clips by pad number and edits the list that holds them,
 * working through the interfaces handed to the constructor. Commands and panel messages arrive
 * through the handlers that Register sets up. The pad methods first drop a number that HasPad does
 * not accept, then ask the clip or tempo interface what is possible, and act or put the pad's
 * switch back. The class holds references only and keeps no clip state, so state is read anew on
 * each call. List edits come before the panel refresh and the writing of the list, so that both
 * see the result.
 */
#include "Samples.h"

#include <climits>
#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "SampleListFile.h"

#include "DJDeck.h"

namespace {

// The key lists' codes: the character, with the modifier bits; special keys
// in the top byte.
constexpr uint32_t kCtrlBit = 0x00010000, kShiftBit = 0x00020000, kBackSpaceKey = uint32_t(0x33) << 24;

// A panel message's pad; -1 for a value that names none.
int PadOf(long value)
{
    // The range is tested before the cast because long can be wider than int: with a 64-bit long,
    // 4294967296 would narrow to 0 and name the first pad. The -1 given instead fails HasPad.
    return value >= 0 && value <= INT_MAX ? int(value) : -1;
}

bool Provided(const MenuSnapshot& s)
{
    return s.Provides(MainRole::kSamples);
}

} // namespace

int samplelist::ChooseSyncDeck(const SyncDeckFacts& a, const SyncDeckFacts& b, int lastLoadedDeck)
{
    // The tests run from strongest to weakest, and each one that cannot decide falls through to
    // the next. With both decks valid and playing, neither a slave, A at -6 dB and B at -3 dB, the
    // volume test returns 1.
    if (!a.valid && !b.valid)
        return kDeckNone;
    if (a.valid != b.valid)
        return a.valid ? 0 : 1;
    if (a.playing && b.playing) {
        // A slave is passed over for the deck it follows. If both report the slave role, this
        // first test wins and deck B is returned.
        if (a.syncRole == DJDeck::kSyncSlave)
            return 1;
        if (b.syncRole == DJDeck::kSyncSlave)
            return 0;
        if (a.volumeDb != b.volumeDb)
            return a.volumeDb > b.volumeDb ? 0 : 1;
    }
    if (a.playing != b.playing)
        return a.playing ? 0 : 1;
    // Reached when both decks fit and are both stopped, or both play equally loud with no slave. A
    // last loaded deck other than 1 gives deck A.
    return lastLoadedDeck == 1 ? 1 : 0;
}

void Samples::Play(int pad)
{
    if (!HasPad(pad))
        return;
    if (!m_clips.IsValid(pad)) {
        m_pads.ShowInvalid(pad);
        return;
    }
    // A clip that is already active is not started a second time, but still goes on to the output
    // test and the pad's display below.
    if (!m_clips.IsActive(pad))
        m_clips.Start(pad);
    // Without output nothing is heard: the clip must not start later by itself.
    if (!m_clips.IsOutputRunning()) {
        // This clears the active state of every clip, not just this pad's, and returns before the
        // pad could be shown as playing.
        m_clips.SetAllInactive();
        return;
    }
    // Start returns nothing, so the state is read again: a clip that did not become active leaves
    // its pad as it was.
    if (m_clips.IsActive(pad))
        m_pads.ShowPlaying(pad);
}

void Samples::Stop(int pad)
{
    if (!HasPad(pad) || !m_clips.IsValid(pad) || !m_clips.IsActive(pad))
        return;
    m_clips.Stop(pad);
    m_pads.ShowStopped(pad);
}

void Samples::TogglePlay(int pad)
{
    if (!HasPad(pad))
        return;
    // An invalid clip that is not active goes to Play, which is where the user is told about it.
    if (m_clips.IsActive(pad))
        Stop(pad);
    else
        Play(pad);
}

void Samples::SetLoop(int pad, bool on)
{
    if (!HasPad(pad))
        return;
    if (!m_clips.IsValid(pad)) {
        m_pads.RevertLoop(pad);
        m_pads.ShowInvalid(pad);
        return;
    }
    // The setting is stored first, for a playing clip is then brought into line with it, and the
    // list is written at once, since a switch changes once per click.
    m_clipSettings.SetLoop(pad, on);
    if (m_clips.IsActive(pad))
        m_clipSettings.ApplyLoopWhilePlaying(pad);
    m_clipSettings.SaveList();
}

void Samples::SetVolume(int pad, signed char volume)
{
    if (!HasPad(pad))
        return;
    // Validity is not asked here, unlike in SetLoop: a clip whose file could not be opened still
    // keeps a new volume.
    m_clipSettings.SetVolume(pad, volume);
    if (m_clips.IsActive(pad))
        m_clipSettings.ApplyVolumeWhilePlaying(pad);
    // A dragged slider sends a stream of changes.
    m_clipSettings.SaveListSoon();
}

void Samples::SetSync(int pad, bool on)
{
    if (!HasPad(pad))
        return;
    // The failed play is tested before the tempo, so that such a clip is not reported as still
    // being measured. The alert is added only when the file itself could not be opened.
    if (m_tempo.PlayFailed(pad)) {
        m_tempoView.RevertSync(pad);
        if (!m_clips.IsValid(pad))
            m_pads.ShowInvalid(pad);
        return;
    }
    const double bpm = m_tempo.Bpm(pad);
    // This test must stay ahead of the next one, because 0 also satisfies bpm <= 1. A value of 0
    // means still measuring, 1 means no tempo was found, and 128 goes on to the deck choice.
    if (bpm <= 0) {
        m_tempoView.ShowStillMeasuring(pad);
        m_tempoView.ResetSync(pad);
        return;
    }
    if (bpm <= 1) {
        m_tempoView.ShowNoBpm();
        m_tempoView.ResetSync(pad);
        return;
    }
    if (!on) {
        m_tempo.Unsync(pad);
        return;
    }
    const int deck =
        samplelist::ChooseSyncDeck(m_tempo.DeckFacts(pad, 0), m_tempo.DeckFacts(pad, 1), m_tempo.LastLoadedDeck());
    // Accepts only the two real decks, so kDeckNone ends here and never reaches Sync as a deck
    // number.
    if (deck != 0 && deck != 1) {
        m_tempoView.ShowNoDeckFits(pad);
        m_tempoView.ResetSync(pad);
        return;
    }
    // Sync has already put its reason on the pad when it refuses, so only the switch is set back.
    if (!m_tempo.Sync(pad, deck))
        m_tempoView.ResetSync(pad);
}

void Samples::SetPitchLock(int pad, bool on)
{
    if (!HasPad(pad))
        return;
    if (m_tempo.PlayFailed(pad)) {
        m_tempoView.RevertPitchLock(pad);
        if (!m_clips.IsValid(pad))
            m_pads.ShowInvalid(pad);
        return;
    }
    if (m_tempo.Bpm(pad) > 0) {
        m_tempo.PitchLock(pad, on);
        return;
    }
    m_tempoView.ShowStillMeasuring(pad);
    // The switch returns to its earlier position here, whereas SetSync turns its switch off when
    // the tempo is not ready.
    m_tempoView.RevertPitchLock(pad);
}

void Samples::RemoveSelected()
{
    m_panel.ShowTab();
    if (!m_edits.RemoveSelected())
        return;
    m_clipSettings.SaveList();
    m_panel.Refresh();
}

void Samples::MoveSelectedToTop()
{
    // With several pads selected, only the first one moves.
    const int pad = m_edits.FirstSelected();
    if (pad < 0)
        return;
    m_edits.MoveToTop(pad);
    m_panel.Refresh();
    // The move puts other clips on the first pads, so the tips that name their keys are renewed as
    // well.
    m_panel.UpdateKeyTips();
    m_clipSettings.SaveList();
}

void Samples::Clear()
{
    if (m_clips.Count() == 0)
        return;
    // The refusal comes before the confirmation, so the user is not asked about a clearing that
    // would then be turned down.
    if (m_safeLive.SafeLiveMode() && m_clips.IsAnyActive()) {
        m_safeLive.ShowRefusal();
        return;
    }
    if (!m_edits.ConfirmClear())
        return;
    m_panel.ShowTab();
    m_edits.RemoveAll();
    m_panel.Refresh();
    m_clipSettings.SaveList();
}

bool Samples::Register(CommandTable& table)
{
    bool ok = true;
    auto add = [&](int id, std::function<void()> action, std::function<bool(const MenuSnapshot&)> enabled,
                   uint32_t key = 0) {
        CommandRow row;
        row.id = id;
        row.owner = kOwner;
        row.handler = [action = std::move(action)](int) { action(); };
        row.enabled = std::move(enabled);
        row.defaultKey = key;
        // Register stands to the left of && so that it runs even after an earlier refusal. Swapped
        // round, one refused row would keep the remaining ones out of the table.
        ok = table.Register(std::move(row)) && ok;
    };
    add(MainCommand::kCmdAddSamples, [this] { m_files.AddFiles(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.clipCount < samplelist::kMaxClips; }, kShiftBit | 'O');
    add(MainCommand::kCmdAddSampleFolder, [this] { m_files.AddFolder(); }, Provided);
    add(MainCommand::kCmdDownloadSamples, [this] { m_files.Download(); }, Provided);
    add(MainCommand::kCmdImportSampleList, [this] { m_files.Import(); }, Provided);
    add(MainCommand::kCmdExportSampleList, [this] { m_files.Export(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.clipCount > 0; });
    add(MainCommand::kCmdRemoveSamples, [this] { RemoveSelected(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.selectedPads > 0; }, kCtrlBit | kBackSpaceKey);
    add(MainCommand::kCmdClearSamples, [this] { Clear(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.clipCount > 0; });
    add(MainCommand::kCmdMoveSampleToTop, [this] { MoveSelectedToTop(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.selectedClipFileExists; });
    add(MainCommand::kCmdEditSampleBpm, [this] { m_edits.EditBpm(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.selectedClipFileExists; });
    // The editor would change a file the console is reading.
    add(MainCommand::kCmdEditSampleWithTovik, [this] { m_edits.EditWithEditor(); },
        [](const MenuSnapshot& s) { return Provided(s) && s.selectedClipFileExists && !s.selectedClipPlaying; });
    // Each pad's id is the first id plus its index, so the ids must run on without gaps. The rows
    // exist for all kSamplePads pads whatever the list holds; HasPad drops a command for a pad
    // without a clip. The index is captured by value, as the handlers outlive the loop.
    for (int i = 0; i < MainCommand::kSamplePads; ++i) {
        add(MainCommand::kFirstPlaySample + i, [this, i] { Play(i); }, Provided);
        add(MainCommand::kFirstStopSample + i, [this, i] { Stop(i); }, Provided);
        add(MainCommand::kFirstTogglePlaySample + i, [this, i] { TogglePlay(i); }, Provided);
    }

    auto message = [&](int id, std::function<void(long a, long b)> handler) {
        ok = table.RegisterMessage(id, kOwner, std::move(handler)) && ok;
    };
    // The pads name their clip in a; switches send on as b.
    message(MainCommand::kMessagePlaySample, [this](long a, long) { Play(PadOf(a)); });
    message(MainCommand::kMessageStopSample, [this](long a, long) { Stop(PadOf(a)); });
    message(MainCommand::kMessageSampleVolume,
            [this](long a, long b) { SetVolume(PadOf(a), static_cast<signed char>(b)); });
    message(MainCommand::kMessageSampleLoop, [this](long a, long b) { SetLoop(PadOf(a), b != 0); });
    message(MainCommand::kMessageSampleSync, [this](long a, long b) { SetSync(PadOf(a), b != 0); });
    message(MainCommand::kMessageSamplePitch, [this](long a, long b) { SetPitchLock(PadOf(a), b != 0); });
    message(MainCommand::kMessageAddSamples, [this](long, long) { m_files.AddFiles(); });
    message(MainCommand::kMessageDownloadSamples, [this](long, long) { m_files.Download(); });
    // These carry the address of the sender's record, valid for the call.
    message(MainCommand::kMessageFilesDroppedOnSamples, [this](long a, long) {
        if (a != 0)
            m_files.AddDropped(reinterpret_cast<const void*>(a));
    });
    message(MainCommand::kMessageSamplesRemoved, [this](long a, long) {
        if (a == 0)
            return;
        // The panel has already taken these clips out, so only the edits interface and the list
        // file have to catch up, with no call to RemoveSelected.
        m_edits.Removed(reinterpret_cast<const int*>(a));
        m_clipSettings.SaveList();
    });
    message(MainCommand::kMessageRemoveSamples, [this](long, long) { RemoveSelected(); });
    // Messages do not pass through a row's enabled rule, so Clear's own tests for an empty list
    // and Safe Live Mode have to hold by themselves.
    message(MainCommand::kMessageClearSamples, [this](long, long) { Clear(); });
    message(MainCommand::kMessageSampleSelection, [this](long, long) { m_panel.SelectionChanged(); });
    message(MainCommand::kMessageSampleSearchChanged, [this](long, long) { m_panel.SearchChanged(); });
    return ok;
}
