#pragma once
// The EQ shape dialogs: the values of a preset shape (frequencies, slope,
// level) typed into up-down fields. "Update Graph" and OK store them in the
// dialog and in the user settings (a section named after the dialog's
// class) and post message 69 to the owner, which redraws its curve from
// them; "Reset Defaults" does the same with the defaults; Cancel keeps what
// an earlier update stored. The displays keep one of each and open it again
// and again. Main thread only.

#include "EqPresetCurves.h"
#include "LDialog.h"

// What the shape dialogs share: a list of integer fields, each with its
// member, settings key, default and range.
class LEQShapeDlg : public LDialog {
public:
    static constexpr int kMessageApplied = 69;
    static constexpr int kCaptionBytes = 260;
    static constexpr int kFrequencyMax = 20000;
    static constexpr int kFrequencyStep = 50;
    static constexpr const char* kHelpPage = "equalizer";

    struct Field {
        int arrowsId;  // the up-down pair's arrows; the number input is arrowsId + 1
        int* value;
        const char* key;
        int defaultValue;
        int maximum;  // every field starts at 0
        int step;
    };

    // Stores the caption (cut on a character) for the next Open.
    void Init(const char* caption);
    // Runs the dialog modally over owner; true when it ended with OK.
    bool Open(LWindow& owner);

    void InitDialog() override;
    void DestroyDialog() override { }
    bool CmOk() override;
    void CmHelp() override;
    void Command(int id, int value) override;

    // Fields -> members -> settings, then message 69 to the owner.
    void CmUpdateGraph();
    // The defaults into the fields, then CmUpdateGraph.
    void CmResetDefaults();
    // The stored values (defaults for empty ones) into the members.
    void LoadValues();

    const char* GetCaption() const { return szCaption; }
    virtual const char* Section() const = 0;

protected:
    virtual int Fields(Field* out) = 0;  // at most kMaxFields
    virtual OpenGenData Layout() const = 0;
    virtual int UpdateId() const = 0;
    virtual int ResetId() const = 0;
    static constexpr int kMaxFields = 4;

private:
    char szCaption[kCaptionBytes] = "";
    LWindow* pOwner = nullptr;
};

class LEQBandPassDlg : public LEQShapeDlg {
public:
    static constexpr int kStartId = 102, kEndId = 105, kSlopeId = 109, kAmplitudeId = 112;
    static constexpr int kAmplitudeLabelId = 114, kUpdateId = 115, kResetId = 116;
    static constexpr int kWidth = 720, kHeight = 156;

    // shape: 1 band pass, 2 band stop, anything else boost (its own keys
    // and an amplitude of at most 20).
    void Init(int shape, const char* caption);
    void InitDialog() override;
    const char* Section() const override { return "LEQBandPassDlg"; }

    int shape = kEqPresetBandPass;
    int start = 8000, end = 12000, slope = 1000, amplitude = 20;

protected:
    int Fields(Field* out) override;
    OpenGenData Layout() const override;
    int UpdateId() const override { return kUpdateId; }
    int ResetId() const override { return kResetId; }
};

class LEQNotchDlg : public LEQShapeDlg {
public:
    static constexpr int kStartId = 101, kEndId = 104, kUpdateId = 107, kResetId = 108;
    static constexpr int kWidth = 630, kHeight = 156;
    const char* Section() const override { return "LEQNotchDlg"; }

    int start = 9750, end = 10250;

protected:
    int Fields(Field* out) override;
    OpenGenData Layout() const override;
    int UpdateId() const override { return kUpdateId; }
    int ResetId() const override { return kResetId; }
};

class LEQHighPassDlg : public LEQShapeDlg {
public:
    static constexpr int kFrequencyId = 102, kSlopeId = 105, kUpdateId = 108, kResetId = 109;
    static constexpr int kWidth = 720, kHeight = 124;
    const char* Section() const override { return "LEQHighPassDlg"; }

    int frequency = 4000, slope = 1000;

protected:
    int Fields(Field* out) override;
    OpenGenData Layout() const override;
    int UpdateId() const override { return kUpdateId; }
    int ResetId() const override { return kResetId; }
};

class LEQHighShelfDlg : public LEQShapeDlg {
public:
    static constexpr int kFrequencyId = 101, kSlopeId = 104, kAmplitudeId = 107, kUpdateId = 110, kResetId = 111;
    static constexpr int kWidth = 630, kHeight = 188;
    const char* Section() const override { return "LEQHighShelfDlg"; }

    int frequency = 4000, slope = 1000, amplitude = 20;

protected:
    int Fields(Field* out) override;
    OpenGenData Layout() const override;
    int UpdateId() const override { return kUpdateId; }
    int ResetId() const override { return kResetId; }
};

// The four dialogs of one EQ display.
struct LEQShapeDialogs {
    LEQNotchDlg notch;
    LEQBandPassDlg band;
    LEQHighPassDlg pass;
    LEQHighShelfDlg shelf;

    // Opens preset's dialog (1..8) over owner with caption.
    void Open(int preset, const char* caption, LWindow& owner);
    // The values the dialogs hold now.
    EqShapeValues Values() const;
};

void DlgGendlgEQUALIZERBANDPASS(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgEQUALIZERHIGHPASS(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgEQNOTCH(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgEQUALIZERHIGHSHELF(LDialog& dialog, int x, int y, bool withButtons);
