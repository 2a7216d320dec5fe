// A controller on the system's MIDI: another program's port sends a note
// that the user mapped to deck A's Play/Pause, and the monitor, the
// processing and the main window's command follow. Runs on JACK's dummy
// server, and on the ALSA sequencer where this machine has one.

#include "EventLoop.h"
#include "support/MidiTestSupport.h"
#include "JackTestServer.h"
#include "LMidiRecorder.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "VKeyCommands.h"
#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The main window's side, only as far as this path reaches.
struct CommandLog : VMidiHost, VMidiCommandTarget {
    explicit CommandLog() : processor(*this) { }
    VMidiCommandProcessor processor;
    std::vector<int> commands;
    int failures = 0;
    void MidiCommand(int command, const LMidiEvent& event) override { processor.ProcessMidiCommand(command, event); }
    void MidiDeviceFailed() override { ++failures; }
    void Command(int id, int) override { commands.push_back(id); }
};

// The listed source whose name contains part; "" when none.
std::string SourceNamed(const std::string& part)
{
    for (const std::string& name : LMidiRecordDevice::GetDeviceNames())
        if (name.find(part) != std::string::npos)
            return name;
    return {};
}

// Sends a note from a port of its own through api to the mapped Play/Pause.
void NoteReachesDeckA(RtMidi::Api api, const std::string& client)
{
    LThreadRunOnMainThread::Init();
    LUserSettingDeleteSection(VKeyCommand::kMidiSection);
    VKeyCommands keys, midi;
    DefineKeyCommands(keys, midi);
    midi.SetMidiWord(const_cast<VKeyCommand&>(*midi.FindByCommand(1433)), MidiWord(0x90, 60));

    RtMidiOut out(api, client);
    out.openVirtualPort("controller");
    std::string name;
    ASSERT_TRUE(RunUntil([&] { return !(name = SourceNamed(client)).empty(); }));
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", name.c_str()));

    CommandLog window;
    VMidiMonitor monitor(midi, window);
    monitor.StartMidiMonitor();
    ASSERT_TRUE(monitor.IsRunning());
    EXPECT_EQ(window.failures, 0);
    const std::vector<unsigned char> noteOn = { 0x90, 60, 100 };
    const std::vector<unsigned char> noteOff = { 0x80, 60, 0 };
    // A connection settles in the backend's own time: send until it arrives.
    ASSERT_TRUE(RunUntil([&] {
        out.sendMessage(&noteOn);
        out.sendMessage(&noteOff);
        return !window.commands.empty();
    }));
    EXPECT_EQ(window.commands.front(), 1433);
    monitor.StopMidiMonitor();
}

TEST(RtMidiSources, JackNoteMappedToPlayPauseRunsIt)
{
    JackTestServer server;
    ASSERT_TRUE(server.Ready()) << server.Failure();
    NoteReachesDeckA(RtMidi::UNIX_JACK, "vorn-jack-sender");
}

TEST(RtMidiSources, AlsaNoteMappedToPlayPauseRunsIt)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";
    NoteReachesDeckA(RtMidi::LINUX_ALSA, "vorn-alsa-sender");
}

TEST(RtMidiSources, WithoutSequencerOrServerOnlyVirtualSourcesAreListed)
{
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", "vorn-no-such-server", 1);
    const auto names = LMidiRecordDevice::GetDeviceNames();
    if (access("/dev/snd/seq", R_OK | W_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    EXPECT_TRUE(names.empty());
    LMidiRecorder recorder;
    EXPECT_FALSE(recorder.Open(0));
}

} // namespace
