/*
 * Joins the BPM front end to the main window: one object implements the four interfaces the front
 * end works through and also owns that front end. Calls enter through Feature(), and the front end
 * comes back through the overrides, which pass the work on to the window's ports. The ports and
 * the command state are held by reference and not owned, so they must outlive this object.
 */
#pragma once
// The BPM front end over the window: its ports reach the library's items and
// rows, the BPM queue and its database, the decks and the window's dialogs.

#include "BpmFrontEnd.h"

class MainBpmLibrary;
class MainBpmQueue;
class ShellDecks;
class ShellGuards;
class ShellStatus;
class ShellTimers;
struct MainCommandState;

class MainBpmFeature final : public BpmTracks, public BpmTempos, public BpmScanning, public BpmWindow {
public:
    // The object hands itself to m_feature four times, once for each interface. Its own
    // construction isn't finished at that point, but the port references are already bound.
    MainBpmFeature(MainBpmLibrary& library, MainBpmQueue& queue, ShellDecks& decks, ShellGuards& guards,
                   ShellStatus& status, ShellTimers& timers, const MainCommandState& state)
        : m_library(library), m_queue(queue), m_decks(decks), m_guards(guards), m_status(status), m_timers(timers),
          m_state(state), m_feature(*this, *this, *this, *this)
    {
    }
    // Not copyable: m_feature is built over this very object, so a copied front end would not
    // belong to its new owner.
    MainBpmFeature(const MainBpmFeature&) = delete;
    MainBpmFeature& operator=(const MainBpmFeature&) = delete;

    BpmFrontEnd& Feature() { return m_feature; }

    int SelectedTrack() override;
    std::vector<int> SelectedTracks() override;
    int DeckTrack(int deck) override;
    int LoadedTrack(int deck) const override;
    int FileTrack(const std::string& path) override;
    int TrackAt(const std::string& path) override;
    bool TrackTempo(int id, std::string& path, double& bpm, int& offset) override;

    void SetTempo(int id, double bpm, int offset) override;
    void ShowTempo(int id, double bpm, bool asStored) override;
    void ApplyToDecks(const std::string& path, double bpm, int offset) override;
    void StoreUserTempo(const std::string& path, double bpm, int offset) override;
    void Unqueue(const std::string& path) override;
    bool StoredTempo(const std::string& path, double& bpm, int& offset) override;
    bool DetectedTempo(const std::string& path, double& bpm, int& offset) override;
    void ClearUserMark(const std::string& path) override;

    std::string ScanPath(int id) override;
    bool HasStoredResult(const std::string& scanPath) override;
    void ForgetStoredResult(int id, const std::string& scanPath) override;
    void Rescan(int id) override;

    bool RefusesUnsafeDeck(int deck) override;
    bool RefusesWhileAutoplay() override;
    bool RunEditDialog(BpmDialogParent parent, const std::string& path, double& bpm, int& offset) override;
    bool ChooseTrackFile(std::string& path) override;
    bool AskDeleteStoredResults(bool& dontAskAgain) override;
    bool StoredResultsChoiceKept() override;
    bool KeptChoiceDeletes() override;
    void KeepStoredResultsChoice(bool deletes) override;

private:
    MainBpmLibrary& m_library;
    MainBpmQueue& m_queue;
    ShellDecks& m_decks;
    ShellGuards& m_guards;
    ShellStatus& m_status;
    ShellTimers& m_timers;
    // Read only here; LoadedTrack takes the decks' item ids from it.
    const MainCommandState& m_state;
    // Must stay the last member: it is then made after the references its callbacks use, and
    // destroyed first.
    BpmFrontEnd m_feature;
};
