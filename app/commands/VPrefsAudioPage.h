#pragma once
// The Audio page of the preferences: the main output device and its left and
// right channels, the headphone channels on the main device or a separate
// headphone device, and the microphone (device, channel, gain) with a level
// meter that runs while the page is on show.

#include "LDBDisplayHorizontal.h"
#include "LPropertySheet.h"
#include "LSoundRecDevice.h"
#include "LSoundRecorderNotify.h"
#include "LSoundRecorderTemplate.h"
#include "VAudioSettingsSave.h"

#include <string>

class LAudioPage : public LPropertyPage, public LSoundRecorderNotify {
public:
    static constexpr int kIdMainGroup = 17601, kIdMainDevice = 17604, kIdMainLeft = 17605, kIdMainRight = 17607,
                         kIdHeadphoneLeft = 17609, kIdHeadphoneRight = 17611, kIdUseSecondDevice = 17613;
    static constexpr int kIdHeadphoneGroup = 17614, kIdHeadphoneDevice = 17616, kIdHeadphone2Left = 17618,
                         kIdHeadphone2Right = 17620;
    static constexpr int kIdMicrophoneGroup = 17622, kIdInputDevice = 17623, kIdInputChannel = 17625,
                         kIdMixerButton = 17630, kIdInputGain = 17631, kIdMeter = 17632, kIdGainLabel = 17628;
    // Commands of the device lists.
    static constexpr int kCmdMainDeviceChanged = 1001, kCmdHeadphoneDeviceChanged = 1002,
                         kCmdInputDeviceChanged = 1003;
    static constexpr int kGainMinDb = -40, kGainMaxDb = 12;
    static constexpr const char* kNoneEntry = "None";
    static constexpr int kNone = -1;
    // The meter's recorder: a sink that keeps nothing, never stopping on its own.
    static constexpr int kMeterRate = 44100, kMeterChannels = 2;
    static constexpr int kMeterSilenceMs = 216000000;

    // The output choice the page's OK checks.
    struct OutputChoice {
        int mainLeft = 0, mainRight = 1;
        bool useSecondDevice = false;
        unsigned long mainDeviceId = 0, headphoneDeviceId = 0;
        bool headphoneDeviceNamed = true;
        int headphone2Left = 0, headphone2Right = 1;
        int headphoneLeft = kNone, headphoneRight = kNone; // on the main device
    };
    // Empty when the choice can be used, else the alert's headline and text.
    struct Refusal {
        std::string headline, text;
        bool Refused() const { return !headline.empty(); }
    };
    static Refusal CheckOutputChoice(const OutputChoice& choice);

    LAudioPage();
    ~LAudioPage() override;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("audio"); }
    void EnableControls() override;
    void Command(int id, int value) override;
    void Activate() override { StartRecorder(); }
    void Deactivate() override { StopRecorder(); }

    void srntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long id) override;
    void srntfStop(long id) override;

    // The headphone defaults on a main device of `channels` channels.
    static void DefaultHeadphoneChannels(int channels, int& left, int& right);

    // The loudest channel the meter was last given (for the page's own
    // checks and tests); -127 silence.
    int lastMeterLevel = -127;
    bool IsRecorderRunning() const;

private:
    void InitMainOutput(const LSoundPlayDevice& device);
    void InitHeadphoneOutput();
    void InitChannels(const LSoundPlayDevice& device, const int* ids);
    void RefreshDevices();
    void FillInputChannels(const char* deviceName, int channel);
    void StartRecorder();
    void StopRecorder();
    LSoundRecordDevice ChosenInput() const;
    // A channel pull-down ending with "None": its value, -1 for None.
    int HeadphoneChannel(int id) const;
    void SelectHeadphoneChannel(int id, int value);
    void SelectChannel(int id, int value);

    bool bUseSecondDevice = false;
    bool bMeterAttached = false;
    LSoundRecorderTemplate<LSoundRecDevice> m_recorder { "Microphone meter" };
    LDBDisplayHorizontal m_meter;
};

void DlgGendlgAUDIO(LDialog& dialog, int x, int y, bool withButtons);
