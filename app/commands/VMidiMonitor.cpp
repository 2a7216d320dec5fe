/*
 * Turns MIDI input into program commands. A recorder calls mrntfEvent, which looks up the MIDI
 * word, updates the deck's scratch record and then passes the command to the target. A scratch
 * begun by a drag has no touch to end it, so a one-shot timer checks for idleness and sends the
 * stop command itself. Recorders and timer live between StartMidiMonitor and StopMidiMonitor.
 */
#include "VMidiMonitor.h"

#include "CommandIds.h"
#include "EventLoop.h"
#include "LUserSetting.h"
#include "VKeyCommands.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSettings = "Settings";

std::string ReadSetting(const char* name, const char* def)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kSettings, name, def, value);
    return value;
}

// One slot shared by all monitors; it starts null and is filled by the constructor.
VMidiMonitor*& ProgramMonitorSlot()
{
    static VMidiMonitor* monitor = nullptr;
    return monitor;
}

} // namespace

VMidiMonitor::VMidiMonitor(VKeyCommands& midiKeys, VMidiCommandTarget& target, Clock clock)
    : m_midiKeys(midiKeys), m_target(target), m_clock(clock)
{
    m_scratch[0] = InitialScratch(0);
    m_scratch[1] = InitialScratch(1);
    // Only a monitor over the program's own list registers itself; one built over another list, as
    // a test may do, stays out of the slot.
    if (&midiKeys == &VKeyCommandsMIDISingleton::Instance())
        ProgramMonitorSlot() = this;
}

VMidiMonitor::~VMidiMonitor()
{
    if (ProgramMonitorSlot() == this)
        ProgramMonitorSlot() = nullptr;
    StopMidiMonitor();
}

VMidiMonitor* VMidiMonitor::ProgramMonitor()
{
    return ProgramMonitorSlot();
}

VMidiMonitor::VMIDIScratch VMidiMonitor::InitialScratch(int deck)
{
    static constexpr int kCommands[2][4] = {
        { CommandId::kCmdStartScratchingA, CommandId::kCmdDragWaveformA, CommandId::kCmdStopScratchingA,
          CommandId::kCmdToggleScratchingA },
        { CommandId::kCmdStartScratchingB, CommandId::kCmdDragWaveformB, CommandId::kCmdStopScratchingB,
          CommandId::kCmdToggleScratchingB },
    };
    VMIDIScratch s;
    const int d = deck == 1 ? 1 : 0;
    s.start = kCommands[d][0];
    s.drag = kCommands[d][1];
    s.stop = kCommands[d][2];
    s.toggle = kCommands[d][3];
    return s;
}

void VMidiMonitor::StartMidiMonitor()
{
    // Stopping first makes a second start a restart, so no source is opened twice.
    StopMidiMonitor();
    const std::string chosen = ReadSetting("MidiControl", "");
    if (chosen.empty() || chosen == "None")
        return;
    const std::string latency = ReadSetting("MidiJogWheelLatency", "");
    // strtol gives 0 for empty or non-numeric text, and then the present latency stays: "250" sets
    // 250, "abc" changes nothing.
    if (const long ms = std::strtol(latency.c_str(), nullptr, 10); ms > 0)
        m_latencyMs = static_cast<uint32_t>(ms);
    const std::vector<std::string> names = LMidiRecordDevice::GetDeviceNames();
    for (size_t index = 0; index < names.size(); ++index) {
        // Only the first 259 characters are compared. The loop goes on after a match, so several
        // sources of the same name are all opened.
        if (names[index].compare(0, 259, chosen, 0, 259) != 0)
            continue;
        auto recorder = std::make_unique<LMidiRecorder>();
        recorder->SetNotify(this);
        if (!recorder->Open(static_cast<unsigned>(index)) || !recorder->Start()) {
            // The failed recorder is destroyed on return, while those started earlier in the loop
            // stay in m_recorders and keep running.
            m_target.MidiDeviceFailed();
            return;
        }
        m_recorders.push_back(std::move(recorder));
    }
}

void VMidiMonitor::StopMidiMonitor()
{
    for (auto& recorder : m_recorders) {
        recorder->Stop();
        recorder->Close();
    }
    m_recorders.clear();
    RemoveTimer();
    m_scratch[0].lastMoveMs = 0;
    m_scratch[1].lastMoveMs = 0;
}

void VMidiMonitor::mrntfEvent(long, LMidiEvent event, uint32_t timeMs)
{
    const VKeyCommand* row = m_midiKeys.FindByMidiCommand(event.MidiWord());
    if (row == nullptr)
        return;
    const int command = row->command;
    EvUpdateScratchData(command);
    event.timeMs = static_cast<int32_t>(timeMs);
    m_target.MidiCommand(command, event);
}

// Advances one deck's record and returns whether the command belongs to that deck. From idle,
// start or toggle begins a held scratch and drag an unheld one that needs the timer. While unheld,
// each of the four commands only renews the idle time; while held, only stop or toggle ends it.
bool VMidiMonitor::Update(VMIDIScratch& s, int command, uint64_t now, bool& armTimer)
{
    const bool own = command == s.start || command == s.drag || command == s.stop || command == s.toggle;
    if (!own)
        return false;
    if (!s.active) {
        if (command == s.start || command == s.toggle) {
            s.active = true;
            s.held = true;
        } else if (command == s.drag) {
            s.active = true;
            s.held = false;
            s.lastMoveMs = now;
            armTimer = true;
        }
    } else if (!s.held) {
        s.lastMoveMs = now; // the wheel still turns
    } else if (command == s.stop || command == s.toggle) {
        s.active = false;
        s.held = false;
    }
    return true;
}

void VMidiMonitor::EvUpdateScratchData(int command)
{
    // Each wheel answers to its own deck's commands only, so two wheels
    // turned together each keep their own idle time.
    const uint64_t now = m_clock();
    bool armTimer = false;
    if (!Update(m_scratch[0], command, now, armTimer))
        Update(m_scratch[1], command, now, armTimer);
    if (armTimer)
        ArmTimer();
}

void VMidiMonitor::tmntfTimer()
{
    const uint64_t now = m_clock();
    for (VMIDIScratch& s : m_scratch) {
        // The idle time must exceed the latency: with a last move at 1000 and a latency of 100,
        // 1100 is still too early and 1101 ends the scratch.
        if (!s.active || s.held || now <= s.lastMoveMs + m_latencyMs)
            continue;
        // The record is reset before the target is called, because this stop goes straight to the
        // target and does not pass through Update.
        s.lastMoveMs = 0;
        s.active = false;
        m_target.MidiCommand(s.stop, LMidiEvent());
    }
    // Only a wheel that may still go idle needs the next look.
    if ((m_scratch[0].active && !m_scratch[0].held) || (m_scratch[1].active && !m_scratch[1].held))
        ArmTimer();
    else
        RemoveTimer();
}

void VMidiMonitor::ArmTimer()
{
    // Dropping a pending timer first keeps at most one alive. The callback clears m_timer before
    // the check, so re-arming there does not try to remove the source that is just running.
    RemoveTimer();
    m_timer = platform::EventLoop::Main().AddTimer(kJogTimerMs, [this] {
        m_timer = 0; // a one-shot timer is gone once it ran
        tmntfTimer();
    });
}

void VMidiMonitor::RemoveTimer()
{
    if (m_timer != 0)
        platform::EventLoop::Main().RemoveSource(m_timer);
    m_timer = 0;
}
