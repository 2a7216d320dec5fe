// Loading library tracks into the decks: the user's entry point, the
// question before a playing deck is replaced, finding or re-creating the
// track's file, the load itself, and the converters' and BPM workers'
// queued notifications.
#include "MainDialog.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "DeckPitch.h"
#include "MainComposition.h"
#include "MainMixer.h"

#include "VLibraryRows.h"

#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "FileConverter.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include "LDragDropHandler.h"
#include "LListView.h"
#include "LMenu.h"

namespace {

constexpr int kFirstBeatLoopItemA = MainCommand::kFirstLoopLengthA, kBeatLoopItems = MainCommand::kLoopLengths;
constexpr int kDeckConvertingRow = 10;

// Tests existence only, not whether the file can be read. Null and empty paths count as missing,
// so callers can pass an unset path straight in.
bool FileExists(const char* path)
{
    return path != nullptr && path[0] != 0 && access(path, F_OK) == 0;
}

using trackloading::SettingOn;

// A worker's record as it was posted; false for bytes of another size.
template <typename Record>
bool ReadRecord(const void* data, uint32_t size, Record& record)
{
    // The size is the only check on the bytes, so Record must be the very struct the worker
    // posted. Copying with memcpy avoids reading through a pointer that may not be aligned for
    // Record.
    if (size != sizeof(Record))
        return false;
    std::memcpy(&record, data, sizeof record);
    return true;
}

// Receives the converters' and the BPM workers' records for the window.
class LoadNotifyRelay : public LQueuedNotifyDataHandler {
public:
    explicit LoadNotifyRelay(MainDialog& main) : m_main(main) { }
    // Detaches while the override below still exists; once this destructor has finished, a
    // notification could no longer reach it.
    ~LoadNotifyRelay() override { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override
    {
        m_main.EvQueuedNotifyData(id, data, size);
    }

private:
    MainDialog& m_main;
};

// Adapts a FileConverter to the interface the window works with, so that SetDeckConverter can put
// another implementation in its place.
class ThreadedConverter : public MainDeckConverter {
public:
    bool ConvertFileForDeck(const char* path, LQueuedNotifyDataHandler& handler, DJDeckPosition deck, int itemId,
                            LWindow* parent) override
    {
        return m_converter.ConvertFileForDeck(path, handler, deck, itemId, parent);
    }
    std::string GetCachePath() override
    {
        // Zeroed first, so if the converter writes nothing the result is an empty string.
        // CmAddValidFileToDeck relies on that to tell that there is no copy in progress.
        char path[kMaxPathBytes] = {};
        m_converter.GetCachePath(path);
        return path;
    }
    bool IsBusy() override { return m_converter.IsBusy(); }
    void SetDeck(DJDeckPosition deck) override { m_converter.SetDeck(deck); }
    void StopConverting() override { m_converter.StopConverting(); }

private:
    FileConverter m_converter;
};

// What the start-up and tear-down ask of the converters.
class WindowConverters : public MainFileConverters {
public:
    explicit WindowConverters(MainDialog& main) : m_main(main) { }
    void StopConverting() override
    {
        // Covers all three slots: one converter for each deck and the background one. The BPM
        // workers are stopped after them.
        for (int i = 0; i < 3; ++i)
            m_main.GetDeckConverter(i).StopConverting();
        m_main.GetBPMQueue().StopThreads();
    }
    void DeleteTmpWavFiles() override { m_main.DeleteTmpWavFiles(); }
    unsigned StartBackGroundConverting() override { return m_main.StartBackGroundConverting(); }

private:
    MainDialog& m_main;
};


} // namespace

std::unique_ptr<MainDeckConverter> MainDeckConverter::MakeThreaded()
{
    return std::make_unique<ThreadedConverter>();
}

// Both are defined in this source, where types such as VBPMManager are complete, which unique_ptr
// needs in order to delete what it holds.
MainTrackLoadingState::MainTrackLoadingState() = default;
MainTrackLoadingState::~MainTrackLoadingState() = default;

// Must run before a track is loaded or GetLoadNotifyHandler is called, since both dereference what
// is created here. It replaces all three converters, so a call to SetDeckConverter has to come
// later to last.
void MainDialog::InitTrackLoading()
{
    m_loading.notify = std::make_unique<LoadNotifyRelay>(*this);
    for (auto& converter : m_loading.converters)
        converter = MainDeckConverter::MakeThreaded();
    m_loading.ownConverters = std::make_unique<WindowConverters>(*this);
    // A converter set supplied beforehand is kept; the window's own is only the fallback.
    // m_converters doesn't own it, so it is valid only as long as m_loading holds it.
    if (m_converters == nullptr)
        m_converters = m_loading.ownConverters.get();
}

LQueuedNotifyDataHandler& MainDialog::GetLoadNotifyHandler()
{
    return *m_loading.notify;
}

// The manager is made on first use, so a mere request to stop its threads creates it too.
VBPMManager& MainDialog::GetBPMQueue()
{
    if (!m_loading.bpmManager)
        m_loading.bpmManager = std::make_unique<VBPMManager>();
    return *m_loading.bpmManager;
}

// Takes ownership and destroys the converter that was in the slot. A null pointer or an index
// outside 0 to 2 changes nothing, so a filled slot can't become empty and the loading code can
// dereference it unchecked.
void MainDialog::SetDeckConverter(int index, std::unique_ptr<MainDeckConverter> converter)
{
    if (index >= 0 && index < 3 && converter)
        m_loading.converters[index] = std::move(converter);
}

void MainDialog::SetAutoplayLoading(MainAutoplayLoading* autoplay)
{
    m_loading.SetAutoplay(autoplay);
}

void MainDialog::SetLibraryDropTarget(MainLibraryDropTarget* target)
{
    m_loading.SetLibraryDrops(target);
}

void MainDialog::SetClipAdder(MainClipAdder* clips)
{
    m_loading.SetClipAdder(clips);
}

// The id is the item's order in the library. Negative ids, used for "no item", give null without a
// lookup.
LPlayItem* MainDialog::FindLibraryItem(int id) const
{
    return id < 0 ? nullptr : m_audioLibrary.FindByOrder(id);
}

// An alert belongs to the floating playlist while that is showing, otherwise to the main window.
LWindow* MainDialog::LoadAlertParent()
{
    if (m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible())
        return &m_floatingPlaylist;
    return this;
}

void MainDialog::ShowLoadAlert(const char* text, const char* caption, short type)
{
    LAlert alert(LoadAlertParent(), text, caption);
    alert.type = type;
    RunAlert(alert);
}

void MainDialog::RunCheckBoxAlert(LAlertWithButtonTextAndCheckBox& alert, const LWindow* parent)
{
    alert.Run(parent);
}

// Changes only the displayed text, not the item's attributes, so callers store the value
// themselves. With no list, or with the item not among the visible rows, nothing happens.
void MainDialog::SetLibraryCell(int id, int column, const char* text)
{
    LListView* list = GetVisibleLibraryGui().GetList();
    if (list == nullptr)
        return;
    if (const int index = m_libraryRows.Find(*list, id); index >= 0)
        list->SetColumnString(index, column, text);
}

void MainDialog::ShowBPMColumn(int id, double bpm)
{
    SetLibraryCell(id, libraryrows::kBPM, trackloading::BpmColumnText(bpm).c_str());
}

// The deck is not range-checked here, as the callers have done it. Progress 0 shows a load that is
// starting; the code passes -1 to end the display.
void MainDialog::MarkDeckLoadPending(int deck)
{
    if (DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck)))
        engineDeck->SetLoadPending(true);
    m_deckPanels[deck].GetScrollingWaveform().SetLoadProgress(0);
}

// The console and the panel let go of the deck's track; a conversion the
// deck waits for goes on.
void MainDialog::ClearDeckForLoad(int deck)
{
    m_console->CmDeckClear(DJDeckPosition(deck));
    VSyncDisplay& sync = m_consoleStrip.GetSyncDisplay();
    sync.Reset(DJDeckPosition(deck));
    sync.EnableDeckTiming(DJDeckPosition(deck), false);
    DJDeckGUI& panel = m_deckPanels[deck];
    panel.CmClearDeck();
    if (SettingOn("ResetDeckWhenLoaded"))
        panel.CmResetDeckToDefaultAfterClear();
    // Skips the row update when the deck has neither an item nor a row. It has to come before
    // loadedItem is reset below, because the test reads it.
    if (m_commandState.loadedItem[deck] >= 0 || GetDeckRow(deck) >= 0)
        SetDeckRow(deck, -1);
    m_commandState.loadedItem[deck] = -1;
    m_deckTrackLeft[deck] = false;
    EnableControls();
    CheckMenuItems();
}

// A deck waiting for a conversion counts as taken, so a second track isn't sent to it while the
// first is still on its way.
bool MainDialog::IsDeckFree(int deck)
{
    const DJDeck* engineDeck = m_deckPanels[deck].GetDeck();
    return engineDeck == nullptr || (!engineDeck->IsLoaded() && !engineDeck->IsLoadPending());
}

// The checks run in order: safe mode refuses outright, autoplay mode 2 hands the request to the
// autoplay object, and only then is the user asked about a playing deck. A load in mode 2
// therefore never shows that question.
void MainDialog::CmAddTrackToDeck(int deck, int id)
{
    if (deck != kDeckA && deck != kDeckB)
        return;
    if (m_consoleStrip.IsSafeMode() && m_consoleStrip.IsDeckActionUnsafe(deck)) {
        m_consoleStrip.CmShowSafeModeBubbleTip();
        return;
    }
    if (m_commandState.autoplayMode == 2) {
        // The primary deck is the one autoplay is playing from, so it is told to skip before the
        // new track is directed there.
        if (m_loading.autoplay->PrimaryDeck() == deck)
            m_loading.autoplay->SkipPlayingDeck();
        m_loading.autoplay->CmAutoplayLoadTo(deck, id);
        return;
    }
    if (EvAddDeckMessage(deck))
        CmAddValidFileToDeck(deck, id);
}

// True means the load may go on. The user is asked only if the warning is still enabled, the deck
// is playing and the console strip calls the action unsafe; in every other case the answer is true
// at once.
bool MainDialog::EvAddDeckMessage(int deck)
{
    if (SettingOn("NotWarnWhilePlaying"))
        return true;
    const DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck));
    if (engineDeck == nullptr || engineDeck->GetState() != DJDeck::kPlaying || !m_consoleStrip.IsDeckActionUnsafe(deck))
        return true;
    LAlertWithButtonTextAndCheckBox alert;
    alert.headline = "Add File To Deck";
    alert.text = "A track is currently playing. Do you want to stop the deck and load a new track?";
    alert.checkText = "Do not warn me in the future.";
    alert.okText = "Load";
    alert.cancelText = "No";
    RunCheckBoxAlert(alert, LoadAlertParent());
    LUserSettingSetString("Settings", "NotWarnWhilePlaying", alert.bChecked ? "1" : "0");
    return alert.result == 1;
}

// Looks for a usable file in steps: a running background conversion of the track, the item's
// present path, then a fresh or existing cached copy of the original. True means the request was
// taken up, not that a track is loaded, since the deck may still be waiting for a converter.
bool MainDialog::CmAddValidFileToDeck(int deck, int id)
{
    if (deck != kDeckA && deck != kDeckB)
        return false;
    LPlayItem* item = FindLibraryItem(id);
    if (item == nullptr) {
        // For an id beyond the library this clears the deck, so a request for no item empties it.
        CmLoadAudioPlaylistTrackToDeck(deck, id);
        return true;
    }
    LItemAttributes& attributes = item->Attributes();
    const std::string original = attributes.GetParm("originalfilepath", "");

    // A background conversion of this very track: the deck takes it over.
    MainDeckConverter& background = *m_loading.converters[kConverterBackground];
    if (background.IsBusy()) {
        const std::string running = background.GetCachePath();
        char cached[kMaxPathBytes] = {};
        FileConversion::MakeCachedPath(cached, item->GetPath());
        // The running copy belongs to this item if the item already points at it, if it is the
        // cached name made from the item's path, or if it is a cache path of the original file. An
        // empty running path matches nothing.
        const bool same = !running.empty() && (running == item->GetPath() || running == cached ||
                                               (!original.empty() && FileConversion::IsCachePath(running.c_str(), original.c_str())));
        if (same) {
            // Redirecting the job avoids converting the track twice. The deck is cleared first and
            // marked pending second, and the load is left to fcntfComplete.
            background.SetDeck(DJDeckPosition(deck));
            ClearDeckForLoad(deck);
            MarkDeckLoadPending(deck);
            return true;
        }
    }

    if (attributes.GetBool("filepathvalid", true) && FileExists(item->GetPath())) {
        CmLoadAudioPlaylistTrackToDeck(deck, id);
        return true;
    }

    // Only the track's own file is left: make its cached copy again.
    MainDeckConverter& own = *m_loading.converters[deck];
    // A busy converter is still working for an earlier request on this deck, so no second job is
    // started on it.
    if (!original.empty() && FileExists(original.c_str()) && !own.IsBusy()) {
        own.ConvertFileForDeck(original.c_str(), *m_loading.notify, DJDeckPosition(deck), id, LoadAlertParent());
        std::string newPath = own.GetCachePath();
        bool have = true;
        // A path from the converter means a copy is being made or is ready. Without one, the
        // cached name is worked out here and accepted only if that file already exists.
        if (!newPath.empty()) {
            MarkDeckLoadPending(deck);
        } else {
            char cached[kMaxPathBytes] = {};
            FileConversion::MakeCachedPath(cached, original.c_str());
            newPath = cached;
            have = !newPath.empty() && FileExists(newPath.c_str());
        }
        if (have) {
            // Must come before SetPath: it carries the BPM data from the item's old path to the
            // new one, and the old path is gone once the item is changed.
            AddBPMDataToLibraryFromSpecifiedRecord(item->GetPath(), newPath.c_str());
            item->SetPath(newPath.c_str());
            // While the converter is busy the copy is incomplete, so the flag is left alone and
            // fcntfComplete sets it when the file is done.
            if (!own.IsBusy())
                attributes.SetString("filepathvalid", "1");
            // With the converter still busy this only clears the deck and leaves it pending;
            // otherwise it loads the copy now.
            CmLoadAudioPlaylistTrackToDeck(deck, id);
            return true;
        }
    }

    // No usable file was found. The item is marked, and the user is told only when autoplay is
    // off, so that an alert can't hold up an unattended run. If the deck's converter is busy, an
    // info row appears instead of the error.
    attributes.SetString("filepathvalid", "0");
    if (m_commandState.autoplayMode == 0) {
        if (!own.IsBusy()) {
            char text[kMaxPathBytes + 128];
            std::snprintf(text, sizeof text, kCannotFindFileFormat, item->GetPath());
            ShowLoadAlert(text, "Error", LAlert::kStop);
        } else {
            InfoBarToggleMessageDisplay(kDeckConvertingRow, true);
        }
    }
    return false;
}

void MainDialog::CmLoadAudioPlaylistTrackToDeck(int deck, int id)
{
    if (deck != kDeckA && deck != kDeckB)
        return;
    // An id outside the library, negative ones included, is a request to empty the deck.
    if (id < 0 || std::size_t(id) >= m_audioLibrary.GetCount()) {
        ClearDeckForLoad(deck);
        return;
    }
    // The deck's converter may still be writing the file, so nothing is opened yet. The deck waits
    // as pending until the completion record arrives.
    if (m_loading.converters[deck]->IsBusy()) {
        ClearDeckForLoad(deck);
        MarkDeckLoadPending(deck);
        return;
    }
    LPlayItem* item = FindLibraryItem(id);
    if (item == nullptr)
        return;
    LoadFileToDeck(deck, item->GetPath(), id, item->Attributes());
    if (m_commandState.autoplayMode != 0)
        m_loading.autoplay->SetAutoplayPosition(deck, id);
}

// Performs the load once a file is known to exist. The order matters: the attributes and BPM are
// settled while the old track is still on the deck, then the deck is cleared and filled, and last
// the sync display, mixer and menus are brought into line with it.
void MainDialog::LoadFileToDeck(int deck, const char* path, int id, LItemAttributes& attributes)
{
    using namespace trackloading;
    if (deck != kDeckA && deck != kDeckB)
        return;
    // An item already marked as missing is dropped silently; the alert below is for a file first
    // found missing here. A caller with a new file must therefore set the flag to "1" beforehand.
    if (!attributes.GetBool("filepathvalid", true))
        return;
    if (!FileExists(path)) {
        attributes.SetString("filepathvalid", "0");
        char text[kMaxPathBytes + 128];
        std::snprintf(text, sizeof text, kCannotFindFileFormat, path);
        LAlert alert(this, text, "Error");
        alert.type = LAlert::kStop;
        RunAlert(alert);
        return;
    }
    // Records the deck only when it differs from the one the item would feed to. Item 4 with no
    // "feedto" belongs to deck A, so loading it there writes nothing, while loading item 3 there
    // stores "Deck A".
    if (SettingOn("FeedTo") && FeedToDeck(attributes.GetParm("feedto", nullptr), id) != deck) {
        const char* text = deck == kDeckA ? "Deck A" : "Deck B";
        attributes.SetString("feedto", text);
        SetLibraryCell(id, libraryrows::kFeedTo, text);
    }

    double bpm = std::strtod(attributes.GetParm("bpm", "0"), nullptr);
    int offset = attributes.GetInt("beatoffset", 0);
    const long long rate = std::strtoll(attributes.GetParm("samplerate", "44100"), nullptr, 10);
    const long long frames = std::strtoll(attributes.GetParm("length", "0"), nullptr, 10);
    const long long lengthMs = LengthMs(frames, rate);

    DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck));
    // Written as a negation so that a NaN is treated like a missing BPM and sent to detection.
    if (!(bpm > 0)) {
        // The track the deck lets go of goes back to the library's pace.
        if (engineDeck != nullptr && engineDeck->IsLoaded() && m_audioLibrary.FindByPath(engineDeck->GetSourcePath()))
            GetBPMQueue().SetPriority(engineDeck->GetSourcePath(), kBPMPriorityLibrary);
        LProcessBPMDetectionData record;
        // A return of 1 means the result is already in the record, and only then is the record
        // read. Otherwise the load goes on with a BPM of 0, and the result arrives later through
        // the notify handler as kNotifyBPMResult.
        if (GetBPMQueue().AddToBPMQueue(path, record, m_loading.notify.get(), kBPMPriorityDeck, true, false) == 1) {
            bpm = record.bpm;
            // The stored offset counts samples at the file's rate, while the deck counts at its
            // own.
            offset = RescaleOffset(record.offset, DJDeck::kRateHz, record.sampleRate);
            attributes.SetString("bpm", BpmAttributeText(bpm).c_str());
            ShowBPMColumn(id, bpm);
        } else {
            attributes.SetString("bpm", "0.0");
            ShowBPMColumn(id, 0);
            TimerSet(kTimerBPMProgress, 0);
            bpm = 0;
        }
    }

    ClearDeckForLoad(deck);
    DJDeckGUI& panel = m_deckPanels[deck];
    if (engineDeck != nullptr) {
        // Set after the clearing and before the panel loads, so the deck counts as taken
        // throughout the load.
        engineDeck->SetLoadPending(true);
        engineDeck->SetSourcePath(path);
        engineDeck->SetBPM(bpm, offset);
    }
    // The length is capped before the cast because a damaged "length" attribute could exceed an
    // int. A BPM of 0 gives 0 samples per beat, meaning no beat grid.
    panel.Load(path, SamplesPerBeat(bpm), offset, LSoundTime(int(std::min<long long>(lengthMs, INT32_MAX))));
    if (engineDeck != nullptr && !engineDeck->IsLoaded())
        engineDeck->SetLoadPending(false); // the file could not be opened
    panel.GetScrollingWaveform().SetLoadProgress(-1);

    char lengthText[32] = {};
    LSoundTime(int(std::min<long long>(lengthMs, INT32_MAX)))._GetTextHMMSSF(lengthText);
    panel.SetTrackInfo(attributes.GetParm("title", "Unknown"), attributes.GetParm("artist", "Unknown"), lengthText);
    panel.CmLoadAllCuePoints(attributes.ToTable());
    for (std::size_t n = 0; n < std::size_t(DJDeck::kCueCount); ++n) {
        char name[40];
        // Builds the names cuepointbeatloop0, cuepointbeatloop1 and so on; a cue without a stored
        // loop gets -1.
        std::snprintf(name, sizeof name, "%s%zu", "cuepointbeatloop", n);
        m_console->CmDeckSetCueBeatLoopIndex(DJDeckPosition(deck), n, attributes.GetInt(name, -1));
    }

    VSyncDisplay& sync = m_consoleStrip.GetSyncDisplay();
    // Undoes the switch-off in ClearDeckForLoad, now that the deck has a beat frequency and offset
    // to show.
    sync.EnableDeckTiming(DJDeckPosition(deck), true);
    sync.SetDeckCycleTime(DJDeckPosition(deck), float(m_console->GetDeckBeatFrequency(DJDeckPosition(deck))),
                          m_console->GetDeckBeatOffset(DJDeckPosition(deck)), DJDeck::kRateHz);
    if (engineDeck != nullptr) {
        const int p = engineDeck->GetCurrentPosition();
        // Whole seconds and the remainder are converted separately, because p * 1000 would
        // overflow an int once p passes 2147483 samples.
        sync.UpdateTiming(unsigned(deck), (p / DJDeck::kRateHz) * 1000 + ((p % DJDeck::kRateHz) * 1000) / DJDeck::kRateHz);
    }

    // When decks aren't reset, the pitch slider and equaliser keep their positions, so their
    // settings have to be applied again to the new track.
    if (!SettingOn("ResetDeckWhenLoaded")) {
        GetDeckPitch().Pitch(deck, int(std::clamp<long>(panel.GetPitchSlider().GetPitch(), INT32_MIN / 16, INT32_MAX / 16)));
        if (engineDeck != nullptr && engineDeck->IsLoaded())
            m_features->mixer->Feature().ApplyEqualiser(deck);
    }

    SetDeckRow(deck, id);
    m_loading.lastLoadedDeck = deck;
    deck == kDeckA ? SetCuePointMenuTextDeckA() : SetCuePointMenuTextDeckB();
    const unsigned long loopIndex = panel.GetCuePointPanel().GetBeatLoopLength().GetIndex();
    // Each deck has its own run of kBeatLoopItems menu ids, found by deck * kBeatLoopItems.
    // Unchecking the others in the run makes the items act as one choice.
    for (int i = 0; i < kBeatLoopItems; ++i)
        LMainMenu::CheckMenuItem(unsigned(kFirstBeatLoopItemA + deck * kBeatLoopItems + i), unsigned(i) == loopIndex);
    EnableControls();
    CheckMenuItems();
}

// Ends a deck's wait for a conversion. On success the item is matched again, pointed at the copy
// and loaded; on failure or any other result the pending state is lifted so the deck can be used,
// and only a failure is reported to the user.
void MainDialog::fcntfComplete(int result, const char* path, int deck, int id)
{
    if (deck != kDeckA && deck != kDeckB)
        return;
    DJDeckGUI& panel = m_deckPanels[deck];
    DJDeck* engineDeck = m_console->GetDeck(DJDeckPosition(deck));
    if (result == kProcessDone) {
        // The record names the item by id and path; an item removed or moved
        // meanwhile is not loaded in its place.
        LPlayItem* item = FindLibraryItem(id);
        const std::string original = item != nullptr ? item->Attributes().GetParm("originalfilepath", "") : "";
        const bool same = item != nullptr && (std::strcmp(item->GetPath(), path) == 0 ||
                                              (!original.empty() && FileConversion::IsCachePath(path, original.c_str())));
        // A copy that existed already was loaded at the request.
        const bool loadedAlready = engineDeck != nullptr && engineDeck->IsLoaded() && !engineDeck->IsLoadPending() &&
                                   std::strcmp(engineDeck->GetSourcePath(), path) == 0;
        if (same && !loadedAlready) {
            item->SetPath(path);
            // Needed before the load, since LoadFileToDeck returns at once for an item marked
            // invalid.
            item->Attributes().SetString("filepathvalid", "1");
            LoadFileToDeck(deck, path, id, item->Attributes());
            if (m_commandState.autoplayMode == 2 && m_loading.autoplay->PrimaryDeck() == deck && engineDeck != nullptr &&
                engineDeck->IsLoaded()) {
                // Mode 0 lets CmPlayDeck run as a plain play command. The mode must be put back
                // straight after, so no return may be added between these lines.
                m_commandState.autoplayMode = 0;
                CmPlayDeck(deck);
                m_commandState.autoplayMode = 2;
            }
        } else if (!same && engineDeck != nullptr) {
            // The item is gone or names another track, so the deck stops waiting; otherwise
            // IsDeckFree would go on reporting it as taken.
            engineDeck->SetLoadPending(false);
        }
    } else {
        if (engineDeck != nullptr)
            engineDeck->SetLoadPending(false);
        panel.GetScrollingWaveform().SetLoadProgress(-1);
        if (result == kProcessFailed) {
            char text[kMaxPathBytes + 64];
            std::snprintf(text, sizeof text, "Cannot convert file: %s", path);
            ShowLoadAlert(text, "Convert File", LAlert::kNote);
        }
    }
    panel.GetScrollingWaveform().SetLoadProgress(-1);
    if (result == kProcessDone && m_commandState.loadedItem[deck] == id)
        GetVisibleLibraryGui().UpdateDeckColumn(id, deck, true);
    EnableControls();
    CheckMenuItems();
}

// Sorts the workers' records by id. Each is copied into a local struct first, and one of the wrong
// size is ignored, as is everything that arrives once the window is destroyed.
void MainDialog::EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size)
{
    if (data == nullptr || m_destroyed)
        return;
    switch (id) {
    case kNotifyConversionProgress: {
        FileConversionProgress progress;
        if (!ReadRecord(data, size, progress))
            return;
        if (progress.deck == kDeckA || progress.deck == kDeckB)
            m_deckPanels[progress.deck].GetScrollingWaveform().SetLoadProgress(std::clamp(progress.percent, 0, 100));
        return;
    }
    case kNotifyBPMResult: {
        VBPMResult result;
        if (!ReadRecord(data, size, result))
            return;
        // Forces a terminator, so the path can be used as a C string whatever the bytes hold.
        result.path[sizeof result.path - 1] = 0;
        ReceiveBPMResult(result);
        return;
    }
    case kNotifyConversionDone: {
        FileConversionDone done;
        if (!ReadRecord(data, size, done))
            return;
        done.cachePath[sizeof done.cachePath - 1] = 0;
        // A record naming a deck is a load someone is waiting for. Any other deck value marks
        // background caching, which updates the item but loads nothing.
        if (done.deck == kDeckA || done.deck == kDeckB) {
            fcntfComplete(done.result, done.cachePath, done.deck, done.itemId);
            return;
        }
        if (done.result != kProcessDone)
            return;
        // Background caching: only an item still naming this track takes the copy.
        LPlayItem* item = FindLibraryItem(done.itemId);
        if (item == nullptr)
            return;
        const std::string original = item->Attributes().GetParm("originalfilepath", "");
        if (std::strcmp(item->GetPath(), done.cachePath) != 0 &&
            (original.empty() || !FileConversion::IsCachePath(done.cachePath, original.c_str())))
            return;
        item->Attributes().SetString("filepathvalid", "1");
        item->SetPath(done.cachePath);
        char scan[kSettingValueBytes] = {};
        _LUserSettingGetString("Settings", "BackgroundBPMScan", "", scan);
        // Unlike SettingOn, an unset value counts as on here: only an explicit "0" stops the scan.
        if (std::strcmp(scan, "0") != 0)
            BPMRestartCalculation(done.cachePath, done.itemId, item->Attributes());
        return;
    }
    default:
        return;
    }
}

// The comparison works because CmAddValidFileToDeck points the item at the cache path as soon as
// the conversion starts.
bool MainDialog::IsConvertingInDeck(int deck, int id)
{
    if (deck != kDeckA && deck != kDeckB)
        return false;
    MainDeckConverter& converter = *m_loading.converters[deck];
    const LPlayItem* item = FindLibraryItem(id);
    return item != nullptr && converter.IsBusy() && converter.GetCachePath() == item->GetPath();
}

int MainDialog::FindFreestDeck()
{
    trackloading::DeckOccupancy decks;
    decks.freeA = IsDeckFree(kDeckA);
    decks.freeB = IsDeckFree(kDeckB);
    const DJDeck* a = m_deckPanels[0].GetDeck();
    const DJDeck* b = m_deckPanels[1].GetDeck();
    decks.playingA = a != nullptr && a->GetState() == DJDeck::kPlaying;
    decks.playingB = b != nullptr && b->GetState() == DJDeck::kPlaying;
    decks.crossfader = m_commandState.crossfaderPosition;
    decks.lastLoadedDeck = m_loading.lastLoadedDeck;
    return trackloading::FindFreestDeck(decks);
}

namespace trackloading {

// Prefers an empty deck, then one that isn't playing. With both playing, crossfader 0 gives deck
// B, 100 gives deck A, and anything between, such as 50, gives kDeckNone. With both loaded but
// stopped, it picks the deck that wasn't loaded last.
int FindFreestDeck(const DeckOccupancy& decks)
{
    if (decks.freeA)
        return kDeckA;
    if (decks.freeB)
        return kDeckB;
    if (decks.playingA || decks.playingB) {
        if (!decks.playingA)
            return kDeckA;
        if (!decks.playingB)
            return kDeckB;
        if (decks.crossfader == 0)
            return kDeckB;
        if (decks.crossfader == 100)
            return kDeckA;
        return kDeckNone;
    }
    return decks.lastLoadedDeck == kDeckA ? kDeckB : kDeckA;
}

// Gives the text stored with the item: 128.456 becomes "128.46", 0.5 becomes "1.0", and zero,
// negative or NaN values become "0.0".
std::string BpmAttributeText(double bpm)
{
    if (bpm > 1) {
        char text[32];
        std::snprintf(text, sizeof text, "%3.2f", bpm);
        return text;
    }
    return bpm > 0 ? "1.0" : "0.0";
}

// Differs from the stored text for small values: between 0 and 1 inclusive the column says
// "Unknown", and with no BPM it says "--".
std::string BpmColumnText(double bpm)
{
    if (bpm > 1)
        return BpmAttributeText(bpm);
    return bpm > 0 ? "Unknown" : "--";
}

int SamplesPerBeat(double bpm)
{
    // Rejects NaN as well as values up to 1, so the division below can't be by zero.
    if (!(bpm > 1))
        return 0;
    return int(std::trunc((1.0 / bpm) * DJDeck::kSamplesPerBeatAtOneBPM));
}

int RescaleOffset(int offset, int toRate, int fromRate)
{
    if (fromRate < 1)
        return offset;
    // Widened before multiplying, as the product can exceed an int. An offset of 4800 at 48000 Hz
    // becomes 4410 at 44100 Hz.
    return int((long long)offset * toRate / fromRate);
}

long long LengthMs(long long frames, long long rate)
{
    if (rate < 1 || frames < 0)
        return 0;
    // Splitting off whole seconds keeps frames * 1000 from overflowing. For 100000 frames at 44100
    // Hz: 2 * 1000 plus 11800 * 1000 / 44100 = 267, giving 2267 ms.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

// Unset, empty and "0" are off; any other text is on.
bool SettingOn(const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", name, "", value);
    return value[0] != 0 && std::strcmp(value, "0") != 0;
}

int FeedToDeck(const char* feedTo, int id)
{
    // With no stored choice, even ids go to deck A and odd ids to deck B. Text naming neither deck
    // gives kDeckNone, which matches no real deck, so LoadFileToDeck replaces it.
    if (feedTo == nullptr)
        return id % 2 == 0 ? kDeckA : kDeckB;
    if (std::strcmp(feedTo, "Deck A") == 0)
        return kDeckA;
    if (std::strcmp(feedTo, "Deck B") == 0)
        return kDeckB;
    return kDeckNone;
}

} // namespace trackloading

void MainDialog::ForgetDeckTrackLeft(int deck)
{
    // The value indexes an array, so anything but the two decks is ignored.
    if (deck == kDeckA || deck == kDeckB)
        m_deckTrackLeft[deck] = false;
}

