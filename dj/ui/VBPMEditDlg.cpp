/*
 * Runs the dialog that edits a track's BPM and offset by typing, tapping or scanning. InitDialog
 * copies the caller's two values into the fields, and CmOk writes them back only after both texts
 * pass their checks. CmScanButton queues a job with the BPM manager. Its result arrives through
 * the relay in EvQueuedNotifyData, while EvTimer polls the active list for progress and can fetch
 * the result itself. bScanning links these two paths: whichever sees the end first clears it.
 */
#include "VBPMEditDlg.h"

#include "LAlert.h"
#include "LControlFlags.h"
#include "LProcessBPMDetectionData.h"
#include "LTextCopy.h"
#include "VBPMManager.h"
#include "VBPMResult.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kLeft = 18;
constexpr int kFullWidth = 504;
constexpr int kLabelWidth = 360;
// The field ends at 387 + 135 = 522, level with the full-width controls at 18 + 504. The label
// ends at 378, just short of the field.
constexpr int kFieldLeft = 387;
constexpr int kFieldWidth = 135;
constexpr int kRowHeight = 18;
constexpr int kButtonHeight = 20;
constexpr int kLineTop = 168;
constexpr int kButtonRowTop = 178;
constexpr int kOkCancelWidth = 100;
constexpr int kBPMDecimals = 2;

// Taken from steady_clock, so a change of the system time cannot disturb a tap series.
uint32_t MonotonicMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The dialogs open now. The BPM queue keeps a job's receiver until the job
// ends, which may be after its dialog has gone: jobs get the relay, which
// lives for the program and passes results on to the dialogs still open.
std::vector<VBPMEditDlg*>& OpenDialogs()
{
    static std::vector<VBPMEditDlg*> open;
    return open;
}

class ResultRelay : public LQueuedNotifyDataHandler {
public:
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override
    {
        // A copy: a dialog may close (and leave the list) during the call.
        const std::vector<VBPMEditDlg*> open = OpenDialogs();
        // Each pointer is looked up in the live list again before its call, because an earlier
        // call may have closed that dialog and left a dead pointer in the copy.
        for (VBPMEditDlg* dialog : open)
            if (std::find(OpenDialogs().begin(), OpenDialogs().end(), dialog) != OpenDialogs().end())
                dialog->EvQueuedNotifyData(id, data, size);
    }
};

ResultRelay& Relay()
{
    static ResultRelay* relay = new ResultRelay; // outlives every worker
    return *relay;
}

// Null and text made only of spaces and tabs both give an empty string.
std::string Trimmed(const char* text)
{
    std::string s = text != nullptr ? text : "";
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A whole decimal number: an optional sign, digits and one separator ('.'
// or ','), nothing else; false otherwise.
bool ParseDecimal(const std::string& text, double& value)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // canonical keeps the sign and digits and turns either separator into a point. One digit
    // anywhere is enough, so "5." and ",5" pass, while "1.2.3" fails at the second separator.
    bool digits = false, separator = false;
    std::string canonical = text.substr(0, i);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            canonical += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            canonical += '.';
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    // Our own parse of the digits, free of the locale's separator.
    double whole = 0, fraction = 0, scale = 1;
    bool afterSeparator = false;
    // For "-12,5" whole becomes 12 and fraction 5 * 0.1 = 0.5. The sign is applied last, to the
    // sum, giving -12.5.
    for (char c : canonical) {
        if (c == '.') {
            afterSeparator = true;
        } else if (c >= '0' && c <= '9') {
            if (afterSeparator) {
                scale /= 10;
                fraction += (c - '0') * scale;
            } else {
                whole = whole * 10 + (c - '0');
            }
        }
    }
    value = (whole + fraction) * (canonical[0] == '-' ? -1 : 1);
    // A very long run of digits can overflow to infinity, which is refused here.
    return std::isfinite(value);
}

} // namespace

void DlgGendlgBPMEDIT(LDialog& dialog, int x, int y, bool withButtons)
{
    dialog.AddStatic(VBPMEditDlg::kIdOffsetLabel, "BPM offset in samples:", x + kLeft, y + 16, kLabelWidth, kRowHeight);
    dialog._AddInput(VBPMEditDlg::kIdOffset, LInputFlags {}, x + kFieldLeft, y + 14, kFieldWidth);
    dialog.AddStatic(VBPMEditDlg::kIdBPMLabel, "Beats Per Minute(BPM):", x + kLeft, y + 48, kLabelWidth, kRowHeight);
    dialog.AddInputUpDown(VBPMEditDlg::kIdBPMArrows, LInputFlags {}, x + kFieldLeft, y + 46, kFieldWidth);
    dialog.AddButton(VBPMEditDlg::kIdScan, "Scan for BPM", false, x + kLeft, y + 78, kFullWidth, kButtonHeight);
    dialog.AddButton(VBPMEditDlg::kIdTap, "Tap", false, x + kLeft, y + 110, kFullWidth, kButtonHeight);
    dialog.AddStatic(VBPMEditDlg::kIdTapHint, "(Tap the space bar in time with the beat)", x + kLeft, y + 142,
                     kFullWidth, kRowHeight);
    dialog.AddHLine(kNoControlId, x + kLeft, y + kLineTop, kFullWidth);
    if (withButtons) {
        dialog.AddHelpButton(x + LDialog::kLayoutHelpX, y + kButtonRowTop);
        dialog.AddCancelButton(x + LDialog::kLayoutCancelX, y + kButtonRowTop, kOkCancelWidth);
        dialog.AddOkButton(x + LDialog::kLayoutOkX, y + kButtonRowTop, kOkCancelWidth);
    }
}

VBPMEditDlg::VBPMEditDlg(VBPMManager& manager, double& bpm, int& offset)
    : rBPM(bpm), rOffset(offset), rManager(manager), mClock(MonotonicMs)
{
    Relay(); // made on the main thread, before any job can hold it
}

VBPMEditDlg::~VBPMEditDlg()
{
    auto& open = OpenDialogs();
    // Leaves the list first, so the relay cannot pass a result to a dialog that is being taken
    // apart. The erase does nothing when Open has already removed the entry.
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    QueuedNotifyDataHandlerDestroy();
    TimerDestroy();
}

bool VBPMEditDlg::Open(LWindow* parent, const char* path)
{
    CopyOnCharacterBoundary(szPath, sizeof szPath, path != nullptr ? path : "");
    OpenGenData data;
    data.width = kWidthPixels;
    data.height = kHeightPixels;
    data.title = kCaption;
    data.closeBox = false;
    data.builder = DlgGendlgBPMEDIT;
    // Listed before the base class opens the dialog, so results that arrive while it is open reach
    // it.
    OpenDialogs().push_back(this);
    const bool ok = LDialog::Open(parent, data);
    auto& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    return ok;
}

// Built on the first call and kept in a static buffer, so the returned pointer stays valid after
// the call.
const char* VBPMEditDlg::TooHighText()
{
    static char text[96] = "";
    if (text[0] == 0)
        std::snprintf(text, sizeof text, "Please enter a BPM value less than %lf.", kHighestBPM);
    return text;
}

// Returns null when the text is accepted, otherwise the refusal to show; value is written only on
// success. Zero is refused as not valid, while a negative number such as -5 gets the too-low text.
const char* VBPMEditDlg::CheckBPM(const char* text, double& value)
{
    double parsed = 0;
    if (!ParseDecimal(Trimmed(text), parsed) || parsed == 0)
        return kNotValidText;
    // 1.0 and less is "no BPM" everywhere else in the program.
    if (parsed <= kLowestBPM)
        return kTooLowText;
    if (parsed > kHighestBPM)
        return TooHighText();
    value = parsed;
    return nullptr;
}

const char* VBPMEditDlg::CheckOffset(const char* text, int& value)
{
    const std::string s = Trimmed(text);
    if (s.empty()) {
        value = 0;
        return nullptr;
    }
    // Tested before the digit loop so that "-5" gets the negative-offset text. The loop would
    // refuse the minus sign as not a number.
    if (std::strtol(s.c_str(), nullptr, 10) < 0)
        return kNegativeOffsetText;
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return kOffsetNotNumberText;
        n = n * 10 + (c - '0');
        // Checked after each digit, so n is at most INT_MAX before the next multiplication and
        // cannot overflow a long long.
        if (n > INT_MAX)
            return kOffsetNotNumberText; // no offset in samples is that far
    }
    value = int(n);
    return nullptr;
}

void VBPMEditDlg::InitDialog()
{
    InitKeyHandler(*this);
    mBPMField.iDecimals = kBPMDecimals;
    mBPMField.Init(*this, kIdBPMArrows);
    mBPMField.SetValue(*this, rBPM);
    mBPMField.fMinimum = 0;
    mBPMField.fMaximum = kFieldMaximum;
    mBPMField.fStep = kFieldStep;
    char offset[32];
    std::snprintf(offset, sizeof offset, "%d", rOffset);
    SetText(kIdOffset, offset);
    // Polling starts with the dialog, so a scan of this track that is already running shows its
    // progress without a press of the button.
    TimerSet(kTimerScan, kScanPollMs);
    // This track keeps the raised priority until DestroyDialog puts the default back.
    rManager.SetPriority(szPath, kQueuePriorityOpen);
    // The tempo is what the user came to change.
    _SetFocus(FindControl(kIdBPMField));
    SetTextSelectionAll(kIdBPMField);
}

void VBPMEditDlg::DestroyDialog()
{
    TimerDestroy();
    rManager.SetPriority(szPath, kQueuePriorityDefault);
    DestroyKeyHandler();
}

// Gives 0 for text that does not parse. The limits in CheckBPM are not applied, so the value may
// be one that CmOk would refuse.
double VBPMEditDlg::GetFieldBPM() const
{
    char text[kControlTextBytes] = "";
    GetText(kIdBPMField, text, sizeof text);
    double value = 0;
    return ParseDecimal(Trimmed(text), value) ? value : 0;
}

bool VBPMEditDlg::CmOk()
{
    char text[kControlTextBytes] = "";
    GetText(kIdBPMField, text, sizeof text);
    double bpm = 0;
    if (const char* refusal = CheckBPM(text, bpm)) {
        PopupControlDataInvalid(kIdBPMArrows, refusal, kInvalidBPMTitle);
        return false;
    }
    GetText(kIdOffset, text, sizeof text);
    int offset = 0;
    if (const char* refusal = CheckOffset(text, offset)) {
        PopupControlDataInvalid(kIdOffset, refusal, kInvalidOffsetTitle);
        return false;
    }
    // Both checks have passed by now, so a refused offset cannot leave the caller with a new BPM
    // beside the old offset.
    rBPM = bpm;
    rOffset = offset;
    return true;
}

void VBPMEditDlg::CmHelp()
{
    // The help pages are served by the help system; the name is what it asks.
}

void VBPMEditDlg::Command(int id, int)
{
    switch (id) {
    case kIdScan: CmScanButton(); break;
    case kIdTap:
    case kCmdTapKey: CmTap(); break;
    default: break;
    }
}

bool VBPMEditDlg::EvKeyDown(LKey key)
{
    // Space becomes the tap command and is reported as handled, so the base class does not act on
    // it as well.
    if (key == LKey::Char(u' ')) {
        SendCommand(kCmdTapKey);
        return true;
    }
    return LKeyDialog<LDialog>::EvKeyDown(key);
}

// Averages over the whole series, not just the last gap. If a series starts at 1000 ms and taps
// follow at 1500 and 2010, both gaps within the tempo limits, the field shows 2 * 60000 / 1010 =
// 118.81.
void VBPMEditDlg::CmTap()
{
    const uint32_t t = mClock();
    const uint32_t d = t - iLastTap;
    iLastTap = t;
    // Two taps in the same millisecond would divide by zero below.
    if (d == 0)
        return;
    // A long pause begins a new series. This tap only marks its start; a tempo is shown from the
    // next accepted tap on.
    if (d > kTapSeriesGapMs) {
        iTapSeriesStart = t;
        iTapCount = 0;
        return;
    }
    const double tempo = 60000.0 / d;
    if (tempo < kTapSlowestBPM || tempo > kTapFastestBPM) {
        // Moving the start by the rejected gap leaves the measured span as it was, so the gap
        // counts neither as time nor as a beat and the average can go on from the earlier taps.
        iTapSeriesStart += d;
        return;
    }
    if (t != iTapSeriesStart) {
        ++iTapCount;
        mBPMField.SetValue(*this, iTapCount * 60000.0 / double(t - iTapSeriesStart));
    }
}

void VBPMEditDlg::ShowValues(double bpm, int offset)
{
    mBPMField.SetValue(*this, bpm);
    char text[32];
    std::snprintf(text, sizeof text, "%d", offset);
    SetText(kIdOffset, text);
}

void VBPMEditDlg::ShowResult(double bpm, int offset)
{
    ShowValues(bpm, offset);
    SetButtonText(kIdScan, kRescanText);
}

bool VBPMEditDlg::AskRecalculate()
{
    // When mAsk is set, its answer replaces the alert; true means scan again.
    if (mAsk)
        return mAsk(*this);
    LAlert alert(this, kCalculatedText, kCalculatedTitle);
    CopyOnCharacterBoundary(alert.buttonText[0], sizeof alert.buttonText[0], kRecalculateButton);
    CopyOnCharacterBoundary(alert.buttonText[1], sizeof alert.buttonText[1], kUseCurrentButton);
    return alert._Run() == 1;
}

void VBPMEditDlg::CmScanButton()
{
    LProcessBPMDetectionData record;
    record.SetFile(szPath);
    record.bpm = LProcessBPMDetectionData::kNoBPM;
    record.offset = 0;
    record.sampleRate = 44100;
    const int found = rManager.AddToBPMQueue(szPath, record, &Relay(), kQueuePriorityOpen, true, false);
    // Here record already holds a BPM and offset for the track, so the user chooses between a new
    // job and those values.
    if (found == 1) {
        if (AskRecalculate()) {
            LProcessBPMDetectionData again;
            rManager.AddToBPMQueue(szPath, again, &Relay(), kQueuePriorityOpen, true, true);
        } else {
            // Unlike ShowResult, this leaves the scan button's text alone, as no new scan was
            // made.
            ShowValues(record.bpm, record.offset);
        }
    }
    TimerSet(kTimerScan, kScanPollMs);
}

void VBPMEditDlg::EvTimer(int id)
{
    if (id != kTimerScan)
        return;
    bool found = false;
    VBPMActiveTrack** list = rManager.GetActiveList();
    for (VBPMActiveTrack* track = list != nullptr ? *list : nullptr; track != nullptr; track = track->next) {
        if (std::strncmp(track->path, szPath, kMaxPathBytes) != 0)
            continue;
        char text[64];
        // progress is a fraction: 0.5 shows as "Scanning...50%".
        std::snprintf(text, sizeof text, "Scanning...%i%%", int(track->progress * 100));
        SetButtonText(kIdScan, text);
        // Remembers that the job was seen, so its absence from the list at a later tick is taken
        // as the end of the scan.
        bScanning = true;
        found = true;
        break;
    }
    if (found) {
        TimerSet(kTimerScan, kScanPollMs);
        return;
    }
    if (bScanning) {
        double bpm = 0;
        int offset = 0;
        // A BPM the user has edited takes precedence, so the calculated one is not put in the
        // fields.
        if (!rManager.IsBPMUserEdited(szPath) && rManager.GetCalculatedBPM(szPath, bpm, offset))
            ShowResult(bpm, offset);
        bScanning = false;
    }
}

void VBPMEditDlg::EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size)
{
    if (id != kNotifyBPMResult)
        return;
    // Data too short for a whole record is not read. The copy is aligned, and its path can be
    // ended with a zero before it is compared.
    if (data != nullptr && size >= sizeof(VBPMResult)) {
        VBPMResult result;
        std::memcpy(&result, data, sizeof result);
        result.path[sizeof result.path - 1] = 0;
        // Only this track's result, and only one that was found.
        if (std::strncmp(result.path, szPath, kMaxPathBytes) != 0)
            return;
        // Keeps a later timer tick from fetching and showing the same result again.
        bScanning = false;
        // Only result 2 fills the fields. Other outcomes leave them as they are and just offer
        // another scan.
        if (result.result == 2)
            ShowResult(result.bpm, result.offset);
        else
            SetButtonText(kIdScan, kRescanText);
    }
    rManager.AllocateThreads();
}
