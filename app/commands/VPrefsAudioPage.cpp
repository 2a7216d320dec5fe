/*
 * Lays out and runs a dialog page on which the user picks output devices, their channels and a
 * microphone with a live level meter. InitDialog() fills the lists from the stored preferences,
 * Command() refills a channel list or restarts the recorder when a choice changes, and CmOk()
 * gathers the output choices into an OutputChoice that CheckOutputChoice() must accept before
 * anything is stored. bUseSecondDevice decides which pair of headphone lists is enabled, checked
 * and saved. The recorder starts with Activate(), throws its samples away and reports through
 * srntfLevel() and srntfStop(), which feed the meter.
 */
#include "VPrefsAudioPage.h"

#include "LAlert.h"
#include "LDesktopOpen.h"
#include "LProduct.h"
#include "LSoundRecordDeviceListItem.h"
#include "LTextCopy.h"
#include "VPreferences.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kMainDeviceKey = "SoundOutDevice";
constexpr const char* kHeadphoneDeviceKey = "SoundOutDeviceHeadphone";
constexpr const char* kUseSecondKey = "UseSecondDevice";
constexpr const char* kRecordDeviceKey = "RecordDevice";
constexpr const char* kRecordChannelKey = "RecordDeviceChannel";
constexpr const char* kRecordVolumeKey = "RecordVolume";
constexpr const char* kNoMixerText = "No sound mixer program is installed. Install pavucontrol to set up "
                                     "your sound devices.";

constexpr const char* kSameMainHeadline = "Please select two different main output channels";
constexpr const char* kSameMainFormat = "%s is unable to use the same channel for both left and right output. "
                                        "Please select two different channels for your main output.";
constexpr const char* kUnusableHeadline = "Unable to use these output settings";
constexpr const char* kSameDeviceText =
    "You have chosen to use a separate device for headphone output, but the device you have chosen is the same as "
    "the main output device. Please choose a different device for headphone output.";
constexpr const char* kNoDeviceText =
    "You have chosen to use a separate device for headphone output. Please choose a device for headphone output.";
constexpr const char* kSeparateHeadline = "Please select separate channels for your headphone output";
constexpr const char* kSameSecondFormat =
    "%s is unable to use the same channel for both left and right output of your separate headphone device. "
    "Please select two different channels for your separate headphone device output.";
constexpr const char* kOverlapHeadline = "Same channel used for main and headphone output";
constexpr const char* kOverlapFormat = "%s is unable to use the same channel for both main and headphone output. "
                                       "Please ensure that your headphone channels differ from your main output "
                                       "channels.";
constexpr const char* kSameHeadphoneFormat =
    "%s is unable to use the same channel for both left and right headphone output. Please select two different "
    "channels for your headphone output, or choose 'None'.";

// The format must take exactly one string, the product's name. snprintf cuts the result at 511
// bytes, so a longer message needs a larger buffer.
std::string Product(const char* format)
{
    char text[512];
    std::snprintf(text, sizeof text, format, LProductName());
    return text;
}

// A sink that keeps nothing: the meter only wants the recorder's levels.
class DiscardSink : public LSoundSinkBase {
public:
    DiscardSink() : LSoundSinkBase(LAudioPage::kMeterRate, LAudioPage::kMeterChannels) { }
    // Reports each block as fully taken, so the recorder has no short write to deal with, and
    // still counts the frames.
    int Write(const int*, int frames) override
    {
        framesWritten += frames;
        return frames;
    }
};

// Gives the text of the selected entry, or an empty string when nothing is selected: the buffer
// starts zeroed and is left alone for a negative index.
std::string ListText(const LWindow& window, int id)
{
    char text[LWindow::kControlTextBytes] = {};
    const int selected = window.PDLGetCurSel(id);
    if (selected >= 0)
        window.PDLGetText(id, selected, text);
    return text;
}

} // namespace

void DlgGendlgAUDIO(LDialog& d, int x, int y, bool)
{
    const LGroupBoxFlags group;
    const LStaticFlags plain;
    const LButtonFlags button;
    const int left = x + 18, inner = x + 34, list = x + 300;
    struct Row {
        int label, control;
        const char* text;
        int top;
    };
    // A label and its pull-down; device lists are wider than channel lists.
    auto addRows = [&](const auto& rows) {
        // The table arrives as a reference to an array, so its length is known here and one lambda
        // serves both the five main rows and the three headphone rows.
        for (const Row& r : rows) {
            const bool device = r.control == LAudioPage::kIdMainDevice || r.control == LAudioPage::kIdHeadphoneDevice;
            // Tops count from y: a row with top 34 has its list at y + 34 and its label 4 lower,
            // to line up with the text in the list.
            d.AddStatic(r.label, r.text, plain, inner, y + r.top + 4, 250);
            d.AddPullDownList(r.control, list, y + r.top, device ? 390 : 220, 26);
        }
    };
    d.AddGroup(LAudioPage::kIdMainGroup, "Main Output Device", group, left, y + 8, 702, 196);
    const Row mainRows[] = {
        { 17603, LAudioPage::kIdMainDevice, "Main sound output device:", 34 },
        { 17606, LAudioPage::kIdMainLeft, "Main output (Left):", 68 },
        { 17608, LAudioPage::kIdMainRight, "Main output (Right):", 100 },
        { 17610, LAudioPage::kIdHeadphoneLeft, "Headphone output (Left):", 132 },
        { 17612, LAudioPage::kIdHeadphoneRight, "Headphone output (Right):", 164 },
    };
    addRows(mainRows);
    d.AddCheckBox(LAudioPage::kIdUseSecondDevice, "Use a separate device for headphone output", inner, y + 212, 500,
                  20);
    d.AddGroup(LAudioPage::kIdHeadphoneGroup, "Headphone Output Device", group, left, y + 240, 702, 130);
    const Row headphoneRows[] = {
        { 17617, LAudioPage::kIdHeadphoneDevice, "Headphone sound output device:", 266 },
        { 17619, LAudioPage::kIdHeadphone2Left, "Headphone output (Left):", 300 },
        { 17621, LAudioPage::kIdHeadphone2Right, "Headphone output (Right):", 332 },
    };
    addRows(headphoneRows);
    d.AddGroup(LAudioPage::kIdMicrophoneGroup, "Microphone", group, left, y + 380, 702, 150);
    d.AddStatic(17624, "Microphone Device:", plain, inner, y + 410, 250);
    d.AddPullDownList(LAudioPage::kIdInputDevice, list, y + 406, 390, 26);
    d.AddStatic(17626, "Input Channel:", plain, inner, y + 442, 250);
    d.AddPullDownList(LAudioPage::kIdInputChannel, list, y + 438, 220, 26);
    d.AddStatic(LAudioPage::kIdGainLabel, "Microphone Volume:", plain, inner, y + 474, 250);
    d.AddDBEdit(LAudioPage::kIdInputGain, list, y + 470, 220);
    // Takes the same place as the gain field above. EnableControls() shows one of the two at a
    // time, so they have to be moved together.
    d.AddButton(LAudioPage::kIdMixerButton, "Open Sound Mixer", button, list, y + 469, 220, 28);
    d.AddDBDisplay(LAudioPage::kIdMeter, inner, y + 504, 670, 18);
}

LAudioPage::LAudioPage()
{
    m_recorder.notify = this;
}

LAudioPage::~LAudioPage()
{
    // Stop first, then detach. Members are destroyed after this body, m_meter before m_recorder,
    // so a recorder that still pointed here could report to a page whose meter is already gone.
    StopRecorder();
    m_recorder.notify = nullptr;
}

// Returns the first rule that is broken, so the order of the tests decides which alert the user
// sees. An empty Refusal means the choice can be used.
LAudioPage::Refusal LAudioPage::CheckOutputChoice(const OutputChoice& c)
{
    if (c.mainLeft == c.mainRight)
        return { kSameMainHeadline, Product(kSameMainFormat) };
    // With a separate device the headphone channels on the main device are out of use, so this
    // branch returns before they are looked at. Channel numbers may then repeat between the
    // devices: main 0 and 1 with headphones 0 and 1 is accepted.
    if (c.useSecondDevice) {
        // Compares device ids, not list positions. This comes before the test for a missing name,
        // so a choice that breaks both rules gets the "same device" text.
        if (c.headphoneDeviceId == c.mainDeviceId)
            return { kUnusableHeadline, kSameDeviceText };
        if (!c.headphoneDeviceNamed)
            return { kUnusableHeadline, kNoDeviceText };
        if (c.headphone2Left == c.headphone2Right)
            return { kSeparateHeadline, Product(kSameSecondFormat) };
        return {};
    }
    // None may accompany anything. With main 0 and 1, headphones 2 and None pass, while 1 and 3
    // are refused because channel 1 already carries the main output.
    for (int headphone : { c.headphoneLeft, c.headphoneRight })
        if (headphone != kNone && (headphone == c.mainLeft || headphone == c.mainRight))
            return { kOverlapHeadline, Product(kOverlapFormat) };
    // Two equal channels are refused, such as 2 and 2, but None on both sides is a valid way to
    // have no headphone output.
    if (c.headphoneLeft == c.headphoneRight && c.headphoneLeft != kNone)
        return { kSeparateHeadline, Product(kSameHeadphoneFormat) };
    return {};
}

// Channels count from 0 and the main output defaults to 0 and 1, so the headphones begin at 2. Two
// channels give None and None, three give 2 and None, four or more give 2 and 3.
void LAudioPage::DefaultHeadphoneChannels(int channels, int& left, int& right)
{
    left = channels >= 3 ? 2 : kNone;
    // A three-channel device has one spare channel: the right side stays off
    // rather than doubling the left one, which OK would refuse.
    right = channels >= 4 ? 3 : kNone;
}

void LAudioPage::InitDialog()
{
    bMeterAttached = m_meter.Init(*this, kIdMeter);
    m_meter.Clear();
    // Only fills the microphone lists; the recorder waits for Activate() or for a change of input.
    RefreshDevices();
    DBEditInit(kIdInputGain);
    SetDBEditRange(kIdInputGain, LdB<signed char>(kGainMinDb), LdB<signed char>(kGainMaxDb));
    // Clamped before the cast, because a signed char can't hold every stored number: 300 becomes
    // 12 here, where a bare cast would turn it into 44.
    const long gain = std::clamp<long>(VPrefs::GetInt(kRecordVolumeKey, 0), kGainMinDb, kGainMaxDb);
    SetDBEdit(kIdInputGain, LdB<signed char>(static_cast<signed char>(gain)));
    // The three device lists report changes under command numbers of their own, and those numbers,
    // not the list ids, are what Command() switches on.
    HandleControlEvent(uint32_t(LFourChar("PDch")), kIdInputDevice, kCmdInputDeviceChanged);
    HandleControlEvent(uint32_t(LFourChar("PDch")), kIdMainDevice, kCmdMainDeviceChanged);
    HandleControlEvent(uint32_t(LFourChar("PDch")), kIdHeadphoneDevice, kCmdHeadphoneDeviceChanged);
    PDLFillSoundPlayDevice(kIdMainDevice);
    PDLFillSoundPlayDevice(kIdHeadphoneDevice);
    const LSoundPlayDevice main { AudioDeviceIndexOfSetting(kMainDeviceKey), 0, 0 };
    PDLSetSoundPlayDevice(kIdMainDevice, main);
    // Must be set before InitHeadphoneOutput() and EnableControls() below, which both read the
    // flag.
    bUseSecondDevice = VPrefs::OnWhenSet(kUseSecondKey);
    SetCheck(kIdUseSecondDevice, bUseSecondDevice);
    InitMainOutput(main);
    // The device has to be selected before InitHeadphoneOutput(), which reads it back from this
    // list to learn the channels.
    PDLSetSoundPlayDevice(kIdHeadphoneDevice, { AudioDeviceIndexOfSetting(kHeadphoneDeviceKey), 0, 0 });
    InitHeadphoneOutput();
    EnableControls();
}

void LAudioPage::DestroyDialog()
{
    StopRecorder();
}

// Refills each list in ids with the device's channels. The array must end with 0, which is what
// stops the loop.
void LAudioPage::InitChannels(const LSoundPlayDevice& device, const int* ids)
{
    // Provides at least kDefaultOutputChannels name buffers even if the device reports fewer
    // channels. Only the reported number is added to the lists below.
    const int count = std::max(device.GetNumOutputChannels(), LSoundPlayDevice::kDefaultOutputChannels);
    std::vector<std::vector<char>> buffers(size_t(count), std::vector<char>(LSoundPlayDevice::kNameBytes, 0));
    std::vector<char*> names;
    // names holds raw pointers into buffers, so buffers must not grow or be reassigned until the
    // lists are filled.
    for (auto& b : buffers)
        names.push_back(b.data());
    device.GetOutputChannelList(names);
    for (const int* id = ids; *id != 0; ++id) {
        PDLClear(*id);
        // A channel without a name is shown by its number counted from 1, so index 0 becomes
        // "Channel 1". The entry's position stays the channel number that is stored.
        for (int i = 0; i < device.GetNumOutputChannels() && i < count; ++i)
            PDLAddString(*id, names[size_t(i)][0] != 0 ? names[size_t(i)] : ("Channel " + std::to_string(i + 1)).c_str());
    }
}

// A stored channel the present device doesn't have falls back to the first entry: 5 on a
// two-channel device selects 0.
void LAudioPage::SelectChannel(int id, int value)
{
    const int count = PDLGetCount(id);
    PDLSetCurSel(id, value >= 0 && value < count ? value : 0);
}

// Expects "None" as the last entry and uses it for anything outside the list. On a four-channel
// device the entries are 0 to 3 and None at 4, so a stored 3 selects 3, while -1 or 6 selects
// None.
void LAudioPage::SelectHeadphoneChannel(int id, int value)
{
    const int last = PDLGetCount(id) - 1;
    PDLSetCurSel(id, value < 0 || value > last ? last : value);
}

// The reverse of SelectHeadphoneChannel(): the last position, or no selection at all, becomes
// kNone. With five entries, position 4 is None and position 3 is channel 3.
int LAudioPage::HeadphoneChannel(int id) const
{
    const int selected = PDLGetCurSel(id);
    return selected < 0 || selected >= PDLGetCount(id) - 1 ? kNone : selected;
}

void LAudioPage::InitMainOutput(const LSoundPlayDevice& device)
{
    static constexpr int kIds[] = { kIdMainLeft, kIdMainRight, kIdHeadphoneLeft, kIdHeadphoneRight, 0 };
    InitChannels(device, kIds);
    // Added after InitChannels(), which clears the lists, and as the last entry, because
    // SelectHeadphoneChannel() and HeadphoneChannel() know None by its position.
    PDLAddString(kIdHeadphoneLeft, kNoneEntry);
    PDLAddString(kIdHeadphoneRight, kNoneEntry);
    int left = kNone, right = kNone;
    DefaultHeadphoneChannels(device.GetNumOutputChannels(), left, right);
    SelectChannel(kIdMainLeft, int(VPrefs::GetInt("MainOutputLeft", 0)));
    SelectChannel(kIdMainRight, int(VPrefs::GetInt("MainOutputRight", 1)));
    // The defaults count only when nothing is stored. A stored -1 is a deliberate None and selects
    // the last entry.
    SelectHeadphoneChannel(kIdHeadphoneLeft, int(VPrefs::GetInt("HeadphoneOutputLeft", left)));
    SelectHeadphoneChannel(kIdHeadphoneRight, int(VPrefs::GetInt("HeadphoneOutputRight", right)));
}

// Leaves both lists empty while no separate device is used. Otherwise it selects the stored
// channels, so picks not yet saved are replaced when the device changes or the box is ticked
// again.
void LAudioPage::InitHeadphoneOutput()
{
    PDLClear(kIdHeadphone2Left);
    PDLClear(kIdHeadphone2Right);
    if (bUseSecondDevice) {
        static constexpr int kIds[] = { kIdHeadphone2Left, kIdHeadphone2Right, 0 };
        InitChannels(PDLGetSoundPlayDevice(kIdHeadphoneDevice), kIds);
    }
    SelectChannel(kIdHeadphone2Left, int(VPrefs::GetInt("HeadphoneOutput2Left", 0)));
    SelectChannel(kIdHeadphone2Right, int(VPrefs::GetInt("HeadphoneOutput2Right", 1)));
}

void LAudioPage::RefreshDevices()
{
    char defaultName[LSoundRecordDevice::kNameBytes] = {};
    int defaultIndex = LSoundRecordDevice::kNoDevice;
    LSoundRecordDevice::GetDefaultSoundRecordDevice(defaultIndex, defaultName);
    const std::string name = VPrefs::Get(kRecordDeviceKey, defaultName);
    const int channel = int(VPrefs::GetInt(kRecordChannelKey, 0));

    PDLClear(kIdInputDevice);
    LList<LSoundRecordDeviceListItem> devices;
    LSoundRecordDevice::GetSoundRecordDeviceList(devices);
    for (const LSoundRecordDeviceListItem* item = devices.GetFirst(); item != nullptr; item = item->next)
        PDLAddString(kIdInputDevice, item->name);
    // Devices are remembered by name, since a position in the list can shift when hardware is
    // added or removed. The order of preference is the stored device, the system default, then the
    // first entry.
    const int found = PDLFindString(kIdInputDevice, name.c_str());
    const int fallback = PDLFindString(kIdInputDevice, defaultName);
    if (PDLGetCount(kIdInputDevice) > 0)
        PDLSetCurSel(kIdInputDevice, found >= 0 ? found : std::max(fallback, 0));
    // The stored channel belongs to the stored device. When another device had to stand in for it,
    // selection starts at channel 0.
    FillInputChannels(ListText(*this, kIdInputDevice).c_str(), found >= 0 ? channel : 0);
}

void LAudioPage::FillInputChannels(const char* deviceName, int channel)
{
    PDLClear(kIdInputChannel);
    int index = LSoundRecordDevice::kNoDevice;
    unsigned long id = 0;
    LList<LSoundRecordDeviceListItem> channels;
    if (LSoundRecordDevice::FindDeviceByName(deviceName, index, id))
        LSoundRecordDevice::GetSoundRecordDeviceChannelsById(id, channels);
    for (const LSoundRecordDeviceListItem* item = channels.GetFirst(); item != nullptr; item = item->next)
        PDLAddString(kIdInputChannel, item->name);
    // Covers both an unknown device and one that lists no channels, so the pull-down has at least
    // one entry to select.
    if (PDLGetCount(kIdInputChannel) == 0)
        PDLAddString(kIdInputChannel, "Default");
    SelectChannel(kIdInputChannel, channel);
}

void LAudioPage::EnableControls()
{
    for (int id : { kIdHeadphoneLeft, kIdHeadphoneRight })
        EnableControl(id, !bUseSecondDevice);
    for (int id : { kIdHeadphoneDevice, kIdHeadphone2Left, kIdHeadphone2Right })
        EnableControl(id, bUseSecondDevice);
    // The first channel, or no selection, is set up in the system's mixer, so the button is shown;
    // other channels get the page's own gain field.
    const bool firstChannel = PDLGetCurSel(kIdInputChannel) <= 0;
    ShowControl(kIdMixerButton, firstChannel);
    ShowControl(kIdInputGain, !firstChannel);
}

void LAudioPage::Command(int id, int)
{
    switch (id) {
    case kCmdMainDeviceChanged: InitMainOutput(PDLGetSoundPlayDevice(kIdMainDevice)); break;
    case kCmdHeadphoneDeviceChanged: InitHeadphoneOutput(); break;
    case kIdUseSecondDevice:
        // The flag comes first because both calls below depend on it.
        bUseSecondDevice = GetCheck(kIdUseSecondDevice);
        EnableControls();
        InitHeadphoneOutput();
        break;
    case kCmdInputDeviceChanged:
        // Channel numbers mean nothing across devices, so a new device starts at its first
        // channel. The recorder restarts to let the meter follow the new input.
        FillInputChannels(ListText(*this, kIdInputDevice).c_str(), 0);
        StartRecorder();
        break;
    case kIdInputChannel: StartRecorder(); break;
    case kIdMixerButton:
        if (!LOpenSoundPane())
            VPrefs::StopAlert(this, "Open Sound Mixer", kNoMixerText);
        break;
    // Applied to the device at once so that the meter shows the effect; CmOk() only stores the
    // number.
    case kIdInputGain: LSoundRecordDevice::_SetVolume(ChosenInput(), GetDBEdit(kIdInputGain)); break;
    default: break;
    }
}

LSoundRecordDevice LAudioPage::ChosenInput() const
{
    return LSoundRecordDevice(ListText(*this, kIdInputDevice).c_str(), std::max(PDLGetCurSel(kIdInputChannel), 0));
}

// Any state other than stopped counts as running, so StopRecorder() also acts on a recorder in
// between states.
bool LAudioPage::IsRecorderRunning() const
{
    return m_recorder.GetState() != LSoundRecorderTemplate<LSoundRecDevice>::kStateStopped;
}

void LAudioPage::StopRecorder()
{
    if (IsRecorderRunning())
        m_recorder.Stop();
}

void LAudioPage::StartRecorder()
{
    // The input is replaced below, so a running recorder has to be stopped first.
    StopRecorder();
    const LSoundRecordDevice device = ChosenInput();
    m_recorder.GetInput().device = device;
    LSoundRecordDevice::_SetVolume(device, GetDBEdit(kIdInputGain));
    LSoundSink sink(new DiscardSink);
    // Without a device Start() isn't called at all. Either failure leaves the meter greyed out,
    // with no alert. The silence time of 216000000 ms is 60 hours, long enough that a quiet
    // microphone doesn't end the metering.
    const bool started = device.listIndex != LSoundRecordDevice::kNoDevice &&
                         m_recorder.Start(sink, LSoundTime(0), LdB<signed char>(-127), LSoundTime(kMeterSilenceMs), 0);
    EnableControl(kIdMeter, started);
}

void LAudioPage::srntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long)
{
    // Starts at the value that stands for silence, so a report without channels reads as silent.
    // Levels of -20 and -12 give -12.
    int loudest = -127;
    for (int c = 0; c < levels.GetCount(); ++c)
        loudest = std::max(loudest, int(levels[c].Get()));
    lastMeterLevel = loudest;
    if (bMeterAttached)
        m_meter.SetLevel(levels);
}

// Sends one channel at -127, so the meter drops to silence instead of holding the last level it
// was given.
void LAudioPage::srntfStop(long)
{
    LDBMultiChannel<LdB<signed char>> silence;
    silence.SetCount(1);
    silence[0] = LdB<signed char>(-127);
    lastMeterLevel = -127;
    if (bMeterAttached)
        m_meter.SetLevel(silence);
}

bool LAudioPage::CmOk()
{
    OutputChoice choice;
    choice.mainLeft = PDLGetCurSel(kIdMainLeft);
    choice.mainRight = PDLGetCurSel(kIdMainRight);
    choice.useSecondDevice = bUseSecondDevice;
    const LSoundPlayDevice main = PDLGetSoundPlayDevice(kIdMainDevice);
    const LSoundPlayDevice headphone = PDLGetSoundPlayDevice(kIdHeadphoneDevice);
    choice.mainDeviceId = LSoundPlayDevice::GetListDeviceIDAtIndex(main.listIndex);
    choice.headphoneDeviceId = LSoundPlayDevice::GetListDeviceIDAtIndex(headphone.listIndex);
    char headphoneName[LSoundPlayDevice::kNameBytes] = {};
    // A negative index means no device is selected. The name then stays empty, which
    // CheckOutputChoice() receives as headphoneDeviceNamed being false.
    if (headphone.listIndex >= 0)
        LSoundPlayDevice::GetListDeviceName(headphone.listIndex, headphoneName);
    choice.headphoneDeviceNamed = headphoneName[0] != 0;
    choice.headphone2Left = PDLGetCurSel(kIdHeadphone2Left);
    choice.headphone2Right = PDLGetCurSel(kIdHeadphone2Right);
    choice.headphoneLeft = HeadphoneChannel(kIdHeadphoneLeft);
    choice.headphoneRight = HeadphoneChannel(kIdHeadphoneRight);
    // - 3.
    const Refusal refusal = CheckOutputChoice(choice);
    if (refusal.Refused()) {
        VPrefs::StopAlert(this, refusal.headline.c_str(), refusal.text);
        return false;
    }
    char name[LSoundPlayDevice::kNameBytes] = {};
    if (bUseSecondDevice)
        VPrefs::Set(kHeadphoneDeviceKey, headphoneName);
    // With no main device selected, the name of the first one in the list is stored.
    LSoundPlayDevice::GetListDeviceName(std::max(main.listIndex, 0), name);
    VPrefs::Set(kMainDeviceKey, name);
    VPrefs::SetBool(kUseSecondKey, bUseSecondDevice);
    VPrefs::SetInt("MainOutputLeft", choice.mainLeft);
    VPrefs::SetInt("MainOutputRight", choice.mainRight);
    // Only the pair in use is written, so the other pair keeps its stored channels for when the
    // user switches back.
    if (bUseSecondDevice) {
        VPrefs::SetInt("HeadphoneOutput2Left", choice.headphone2Left);
        VPrefs::SetInt("HeadphoneOutput2Right", choice.headphone2Right);
    } else {
        VPrefs::SetInt("HeadphoneOutputLeft", choice.headphoneLeft);
        VPrefs::SetInt("HeadphoneOutputRight", choice.headphoneRight);
    }
    const LSoundRecordDevice input = ChosenInput();
    VPrefs::SetInt(kRecordVolumeKey, GetDBEdit(kIdInputGain).Get());
    VPrefs::Set(kRecordDeviceKey, ListText(*this, kIdInputDevice).c_str());
    VPrefs::SetInt(kRecordChannelKey, input.channel);
    return true;
}
