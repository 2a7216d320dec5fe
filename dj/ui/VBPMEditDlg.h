#pragma once
// "Edit BPM": the tempo and first-beat offset of one track, typed, stepped,
// tapped (Tap button or space bar) or detected again by the BPM queue, whose
// progress shows on the Scan button. The caller's values change only on OK
// with valid input; storing them is the caller's business. Main thread only.

#include "LDecimalInputControl.h"
#include "LDialog.h"
#include "LFile.h"
#include "LKeyHandler.h"
#include "LQueuedNotifyDataHandler.h"
#include "LTimerHandler.h"

#include <cstdint>
#include <functional>

class VBPMManager;

class VBPMEditDlg : public LKeyDialog<LDialog>, public LQueuedNotifyDataHandler, public LTimerHandler {
public:
    static constexpr int kWidthPixels = 540;
    static constexpr int kHeightPixels = 214;
    static constexpr const char* kCaption = "Edit BPM";

    static constexpr int kIdOffset = 103;
    static constexpr int kIdOffsetLabel = 104;
    static constexpr int kIdBPMArrows = 105;
    static constexpr int kIdBPMField = 106;
    static constexpr int kIdBPMLabel = 107;
    static constexpr int kIdScan = 108;
    static constexpr int kIdTap = 109;
    static constexpr int kIdTapHint = 110;
    static constexpr int kCmdTapKey = 1001;
    static constexpr int kTimerScan = 101;
    static constexpr unsigned kScanPollMs = 500;

    // A BPM must lie above kLowestBPM and at most kHighestBPM; the field
    // itself runs 0 .. 241 in steps of 0.01.
    static constexpr double kLowestBPM = 1.0;
    static constexpr double kHighestBPM = 240.0;
    static constexpr double kFieldMaximum = 241.0;
    static constexpr double kFieldStep = 0.01;
    static constexpr int kQueuePriorityOpen = 3;
    static constexpr int kQueuePriorityDefault = 1;

    // Tap tempo: a gap above this starts a new series; intervals outside
    // the tempo range are not counted.
    static constexpr unsigned kTapSeriesGapMs = 5000;
    static constexpr double kTapSlowestBPM = 70.0;
    static constexpr double kTapFastestBPM = 180.0;

    static constexpr const char* kInvalidBPMTitle = "Invalid BPM";
    static constexpr const char* kInvalidOffsetTitle = "Invalid BPM offset";
    static constexpr const char* kNotValidText = "This BPM is not a valid input.";
    static constexpr const char* kTooLowText = "Please enter a BPM value greater than 1.0.";
    static constexpr const char* kNegativeOffsetText = "The BPM offset can not be negative.";
    static constexpr const char* kOffsetNotNumberText = "The BPM offset needs to be a number.";
    static constexpr const char* kCalculatedTitle = "BPM has already been calculated.";
    static constexpr const char* kCalculatedText =
        "The BPM has already been calculated for this track. Would you like to re-calculate?";
    static constexpr const char* kRecalculateButton = "Re-Calculate";
    static constexpr const char* kUseCurrentButton = "Use current values";
    static constexpr const char* kRescanText = "Rescan";
    static constexpr const char* kHelpPage = "bpmedit";

    // Milliseconds of a monotonic clock.
    using Clock = std::function<uint32_t()>;
    // Whether the user wants a stored BPM detected again.
    using RecalculateQuestion = std::function<bool(LWindow& dialog)>;

    VBPMEditDlg(VBPMManager& manager, double& bpm, int& offset);
    ~VBPMEditDlg() override;

    // Runs the dialog over parent for the track; true when the user
    // confirmed valid values, which then stand in the caller's variables.
    bool Open(LWindow* parent, const char* path);

    // The clock tap tempo reads (the monotonic clock unless a test sets one).
    void SetClock(Clock clock) { mClock = std::move(clock); }
    // The question asked when Scan finds a stored BPM (an alert unless set).
    void SetRecalculateQuestion(RecalculateQuestion question) { mAsk = std::move(question); }

    // Validation of the field texts: the message for a refused value, null
    // when it is valid (value then holds it).
    static const char* CheckBPM(const char* text, double& value);
    static const char* CheckOffset(const char* text, int& value);
    // "Please enter a BPM value less than 240.000000."
    static const char* TooHighText();

    void CmTap();
    void CmScanButton();
    const char* GetTrackPath() const { return szPath; }
    bool IsScanning() const { return bScanning; }
    double GetFieldBPM() const;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    bool CmCancel() override { return true; }
    void CmHelp() override;
    void Command(int id, int value) override;
    bool EvKeyDown(LKey key) override;
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override;
    void EvTimer(int id) override;

private:
    void ShowValues(double bpm, int offset);
    void ShowResult(double bpm, int offset);
    bool AskRecalculate();

    double& rBPM;
    int& rOffset;
    char szPath[kMaxPathBytes] = {};
    uint32_t iTapSeriesStart = 0;
    uint32_t iLastTap = 0;
    int iTapCount = 0;
    VBPMManager& rManager;
    bool bScanning = false;
    LDecimalInputControl mBPMField;
    Clock mClock;
    RecalculateQuestion mAsk;
};

// The dialog's layout: offset and BPM fields with their labels, Scan, Tap,
// the space-bar hint, a line, and Help, Cancel and OK.
void DlgGendlgBPMEDIT(LDialog& dialog, int x, int y, bool withButtons);
