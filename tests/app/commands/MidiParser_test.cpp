// Live MIDI packets into events, MIDI file items, tracks and the recorder's
// time stamps, fed through an in-process source.

#include "EventLoop.h"
#include "support/MidiTestSupport.h"
#include "LMidiLiveParser.h"
#include "LMidiRecorder.h"
#include "LMidiSong.h"
#include "MidiInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// The three bytes the parser tests care about. The defaulted comparison lets whole vectors of
// events be checked in one expectation.
struct Parsed {
    uint8_t status, data1, data2;
    bool operator==(const Parsed&) const = default;
};

// The parser is the caller's, so running status and an unfinished SysEx carry over from one packet
// to the next. A test that wants a clean start makes a new parser.
std::vector<Parsed> ParseAll(LMidiLiveParser& parser, const std::vector<uint8_t>& packet)
{
    std::vector<Parsed> out;
    parser.Parse(packet.data(), packet.size(),
                 [&](const LMidiEvent& e) { out.push_back({ e.status, e.data1, e.data2 }); });
    return out;
}

TEST(MidiLiveParser, PacketsGiveTheirChannelMessages)
{
    // Running status means that data bytes without a status reuse the last one: 0x24 0x00 after a
    // 0x90 message is another 0x90 event. Real-time bytes such as 0xF8 and 0xFE may fall anywhere
    // and leave it alone, whereas 0xF2 takes its own two data bytes and clears it, so the 0x24
    // 0x00 after it yields nothing.
    const struct {
        const char* what;
        std::vector<uint8_t> packet;
        std::vector<Parsed> events;
    } cases[] = {
        { "running status", { 0x90, 0x24, 0x7F, 0x24, 0x00 }, { { 0x90, 0x24, 0x7F }, { 0x90, 0x24, 0x00 } } },
        { "sysex then a note", { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x90, 0x30, 0x40 }, { { 0x90, 0x30, 0x40 } } },
        { "clock inside a message", { 0x90, 0xF8, 0x24, 0x7F }, { { 0x90, 0x24, 0x7F } } },
        { "clock alone", { 0xF8 }, {} },
        { "sensing keeps running status", { 0xB0, 0x07, 0x10, 0xFE, 0x07, 0x11 },
          { { 0xB0, 0x07, 0x10 }, { 0xB0, 0x07, 0x11 } } },
        { "cut message", { 0x90, 0x24 }, {} },
        { "data without status", { 0x24, 0x7F }, {} },
        { "song position clears running status", { 0x90, 0x24, 0x7F, 0xF2, 0x01, 0x02, 0x24, 0x00 },
          { { 0x90, 0x24, 0x7F } } },
        { "pitch bend", { 0xE1, 0x00, 0x40 }, { { 0xE1, 0x00, 0x40 } } },
    };
    for (const auto& c : cases) {
        // A new parser for each row, so no status from the row before can complete a packet that
        // should give nothing.
        LMidiLiveParser parser;
        EXPECT_EQ(ParseAll(parser, c.packet), c.events) << c.what;
    }
}

TEST(MidiLiveParser, OneDataByteMessagesKeepThePreviousSecondByte)
{
    LMidiLiveParser parser;
    ParseAll(parser, { 0xB0, 0x07, 0x55 });
    // A 0xC1 message has one data byte, so the second field is not rewritten and still holds the
    // 0x55 of the controller message before it.
    EXPECT_EQ(ParseAll(parser, { 0xC1, 0x05 }), (std::vector<Parsed>{ { 0xC1, 0x05, 0x55 } }));
}

TEST(MidiLiveParser, ACutMessageDoesNotLendItsStatusToTheNextPacket)
{
    LMidiLiveParser parser;
    EXPECT_TRUE(ParseAll(parser, { 0x90, 0x24 }).empty());
    // If the cut 0x90 0x24 were remembered, 0x7F would complete it here, and this packet would
    // give an event.
    EXPECT_TRUE(ParseAll(parser, { 0x7F, 0x00 }).empty());
    EXPECT_EQ(ParseAll(parser, { 0x80, 0x24, 0x00 }).size(), 1u);
    // Whole messages keep running status across packets.
    EXPECT_EQ(ParseAll(parser, { 0x25, 0x00 }), (std::vector<Parsed>{ { 0x80, 0x25, 0x00 } }));
    // SysEx split over packets is skipped to its end.
    EXPECT_TRUE(ParseAll(parser, { 0xF0, 0x01, 0x02 }).empty());
    // These would be plain data bytes under running status; the SysEx still open from the packet
    // before swallows them.
    EXPECT_TRUE(ParseAll(parser, { 0x03, 0x04 }).empty());
    // 0xF7 closes the SysEx, and the note behind it in the same packet is read normally.
    EXPECT_EQ(ParseAll(parser, { 0xF7, 0x90, 0x01, 0x02 }).size(), 1u);
}

TEST(MidiFileItems, ItemsAreReadWithinTheBuffer)
{
    LMidiSong song;
    // The name item is expected on track 0, so that track has to exist before the items are read.
    song.AddTrack();
    LMidiEventData data;
    const std::vector<uint8_t> items = {
        0xFF, 0x03, 0x04, 'B', 'a', 's', 's',        // track name
        0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,          // tempo 500000
        0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,    // 3/4
        0xF0, 0x03, 0x01, 0x02, 0xF7,                // sysex by length
        0x90, 0x3C, 0x64, 0x3E, 0x50,                // note, running note
        0xF8, 0x00,                                  // a file's two-byte system item
        0xC0, 0x05,
    };
    // ReadNextEventInBuffer returns the offset of the item after the one it read. The same data
    // object goes into every call because it carries the running status: 0x3E 0x50 becomes a note
    // through the 0x90 before it.
    size_t pos = 0;
    std::vector<Parsed> events;
    while (pos < items.size()) {
        const size_t next = LMidiFile::ReadNextEventInBuffer(pos, items.data(), items.size(), data, 10, &song, 0, 0);
        // An offset that does not advance would keep this loop running forever, so it ends the
        // test instead.
        ASSERT_GT(next, pos);
        // Meta, SysEx and system items advance the offset without being channel events; lastEvent
        // is taken just for the latter.
        if (data.lastWasChannelEvent)
            events.push_back({ data.lastEvent.status, data.lastEvent.data1, data.lastEvent.data2 });
        pos = next;
    }
    // The program change has a single data byte, so 0x50 is left from the note before it.
    EXPECT_EQ(events, (std::vector<Parsed>{ { 0x90, 0x3C, 0x64 }, { 0x90, 0x3E, 0x50 }, { 0xC0, 0x05, 0x50 } }));
    // The name of the first track also serves as the name of the song.
    EXPECT_STREQ(song.GetName(), "Bass");
    EXPECT_EQ(song.GetTrack(0)->Name(), "Bass");
    ASSERT_NE(song.FirstTempo(), nullptr);
    // The three tempo bytes form one big-endian number: 0x07A120 is 500000 microseconds, or 120
    // beats a minute.
    EXPECT_EQ(song.FirstTempo()->microsecondsPerQuarter, 500000u);
    ASSERT_EQ(song.TimeSignatures().size(), 1u);
    EXPECT_EQ(song.TimeSignatures()[0].numerator, 3);
}

TEST(MidiFileItems, TruncatedItemsStopAtTheEndWithoutAnEvent)
{
    // In the first case the length 0x7F promises 127 bytes and none follow. In the second both
    // length bytes have the continuation bit set, so the length itself has no end. The tempo item
    // is complete by its own length, but one byte is too few for a tempo.
    const std::vector<std::vector<uint8_t>> cases = {
        { 0xF0, 0x7F },             // sysex longer than the buffer
        { 0xF0, 0xFF, 0xFF },       // its length cut
        { 0xFF, 0x03, 0x10, 'a' },  // meta longer than the buffer
        { 0xFF },                   // meta without a type
        { 0x90, 0x3C },             // note without velocity
        { 0xFF, 0x51, 0x01, 0x07 }, // tempo too short
    };
    for (const auto& items : cases) {
        LMidiSong song;
        LMidiEventData data;
        // Returning the buffer size ends a caller's reading loop, and neither an event nor a tempo
        // may come from the bytes that were there.
        EXPECT_EQ(LMidiFile::ReadNextEventInBuffer(0, items.data(), items.size(), data, 0, &song, 0, 0), items.size());
        EXPECT_FALSE(data.lastWasChannelEvent);
        EXPECT_EQ(song.FirstTempo(), nullptr);
    }
}

TEST(MidiSongTracks, GetTrackCountsInFileOrder)
{
    LMidiSong song;
    // The reference is compared by address after a second track has been added, so tracks must
    // stay where they are when the song grows.
    LMidiTrack& first = song.AddTrack();
    first.SetName("first");
    song.AddTrack().SetName("second");
    EXPECT_EQ(song.GetTrack(0), &first);
    EXPECT_EQ(song.GetTrack(1)->Name(), "second");
    // An index past the last track gives null, which callers can test for.
    EXPECT_EQ(song.GetTrack(2), nullptr);
}

TEST(MidiSongTracks, ATrackDoublesItsCapacityAndKeepsItsEvents)
{
    LMidiTrack track;
    ASSERT_EQ(track.Capacity(), 2048u);
    // Appending 2047 events leaves the capacity at 2048; the 2048th fills the track and doubles it
    // at once to 4096. There is thus still room after every append.
    for (uint32_t i = 0; i < 2048; ++i) {
        LMidiEvent e;
        e.ticks = i;
        ASSERT_NE(track.AppendEvent(e), nullptr);
        if (i == 2046) {
            EXPECT_EQ(track.Capacity(), 2048u);
        }
    }
    EXPECT_EQ(track.Capacity(), 4096u);
    ASSERT_EQ(track.Count(), 2048u);
    // Ticks were set to the index, so an event lost or moved while growing shows up at its
    // position.
    for (uint32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(track.GetEvent(i).ticks, i);
}

TEST(MidiRecorderTime, MillisecondsBecomeTicksAt120BeatsAMinute)
{
    // At 120 beats a minute 1000 ms are two beats and 1920 ticks, so 960 ticks a beat or 1.92 a
    // millisecond. 24 ms are 46.08 ticks and give 46. A time too long for 32 bits stops at the
    // largest value instead of wrapping.
    EXPECT_EQ(LMidiRecorder::MillisecondsToTicks(0), 0u);
    EXPECT_EQ(LMidiRecorder::MillisecondsToTicks(1000), 1920u);
    EXPECT_EQ(LMidiRecorder::MillisecondsToTicks(25), 48u);
    EXPECT_EQ(LMidiRecorder::MillisecondsToTicks(24), 46u);
    EXPECT_EQ(LMidiRecorder::MillisecondsToTicks(1ull << 40), UINT32_MAX);
}

// A listener that records what reaches the main thread.
struct Listener : LMidiRecorderNotify {
    std::vector<LMidiEvent> events;
    std::vector<uint32_t> times;
    int records = 0, stops = 0;
    void mrntfRecord() override { ++records; }
    void mrntfStop() override { ++stops; }
    // The event arrives by value, so the time is written into this copy, where a test can read it
    // beside the ticks.
    void mrntfEvent(long, LMidiEvent e, uint32_t ms) override
    {
        e.timeMs = static_cast<int32_t>(ms);
        events.push_back(e);
    }
    void mrntfTime(long, uint32_t ms) override { times.push_back(ms); }
};

uint64_t g_fakeNow = 0;
uint64_t FakeClock()
{
    return g_fakeNow;
}

// Returns the number of names when the name is absent, an index no device has; callers compare it
// with the size.
size_t IndexOf(const std::string& name)
{
    const auto names = LMidiRecordDevice::GetDeviceNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return names.size();
}

TEST(MidiRecorderSource, EventsArriveOnTheMainThreadStampedAndRecorded)
{
    LThreadRunOnMainThread::Init();
    // The source must exist before its index is looked up, since the list holds the devices
    // present at that moment.
    platform::MidiVirtualSource source("Test Controller");
    const size_t index = IndexOf("Test Controller");
    ASSERT_LT(index, LMidiRecordDevice::GetDeviceNames().size());
    EXPECT_EQ(LMidiRecordDevice::GetDeviceName(static_cast<int>(index)), "Test Controller");

    Listener listener;
    LMidiTrack track;
    LMidiRecorder recorder;
    // The clock reads 5000 when the recorder starts, and that becomes time zero: a packet stamped
    // 5000 is at 0 ms, and one stamped 6000 at 1000 ms or 1920 ticks.
    g_fakeNow = 5000;
    recorder.SetClock(&FakeClock);
    recorder.SetNotify(&listener);
    recorder.SetTrack(&track);
    EXPECT_FALSE(recorder.Start()); // not open
    ASSERT_TRUE(recorder.Open(static_cast<unsigned>(index)));
    EXPECT_EQ(source.Send({ 0x90, 0x24, 0x7F }, 5001), 0u); // not started: not taken
    ASSERT_TRUE(recorder.Start());
    EXPECT_FALSE(recorder.IsStopped());
    EXPECT_EQ(source.Send({ 0x90, 0x24, 0x7F }, 5000), 1u);
    // One packet with a clock byte and two controller messages, the second by running status. Send
    // still returns 1, as it counts receivers and not messages.
    EXPECT_EQ(source.Send({ 0xF8, 0xB0, 0x07, 0x40, 0x08, 0x41 }, 6000), 1u);
    // Notices come through the main loop, so it runs until the three events and the start notice
    // are in.
    ASSERT_TRUE(RunUntil([&] { return listener.times.size() == 3 && listener.records == 1; }));
    EXPECT_EQ(listener.events[0].ticks, 0u);
    // The word has the status in the low byte and the first data byte in the high one: 0x90 and
    // 0x24 give 0x2490.
    EXPECT_EQ(listener.events[0].MidiWord(), 0x2490);
    EXPECT_EQ(listener.events[1].ticks, 1920u);
    EXPECT_EQ(listener.events[1].timeMs, 1000);
    EXPECT_EQ(listener.events[2].MidiWord(), 0x08B0);
    EXPECT_EQ(listener.times, (std::vector<uint32_t>{ 0, 1000, 1000 }));
    ASSERT_TRUE(recorder.Stop());
    EXPECT_TRUE(recorder.IsStopped());
    EXPECT_EQ(source.Send({ 0x90, 0x24, 0x00 }, 7000), 0u);
    ASSERT_TRUE(RunUntil([&] { return listener.stops == 1; }));
    // The clock byte and the packets sent before Start and after Stop left nothing in the track.
    EXPECT_EQ(track.Count(), 3u);
    EXPECT_EQ(track.GetEvent(2).data2, 0x41);
    recorder.Close();
}

TEST(MidiRecorderSource, AGoneSourceCannotBeOpened)
{
    LMidiRecorder recorder;
    size_t index = 0;
    {
        // The source goes away at the end of this block, while its index is kept and used
        // afterwards.
        platform::MidiVirtualSource source("Unplugged");
        index = IndexOf("Unplugged");
    }
    EXPECT_FALSE(recorder.Open(static_cast<unsigned>(index)));
    EXPECT_FALSE(recorder.LastError().empty());
    EXPECT_FALSE(recorder.Open(100000));
}

TEST(MidiSourceNames, VolatilePortNumbersAreDropped)
{
    // What is dropped is a final space followed by number, colon, number, such as 14:0. A colon
    // with digits on just one side belongs to the name: "Mixer A:1" and "Name 12:" stay as they
    // are.
    const struct {
        const char* raw;
        const char* stable;
    } cases[] = {
        { "Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0" },
        { "DDJ-SB2:DDJ-SB2 MIDI 1 20:0", "DDJ-SB2:DDJ-SB2 MIDI 1" },
        { "system:midi_capture_1", "system:midi_capture_1" },
        { "Mixer A:1", "Mixer A:1" },
        { "Name 12:", "Name 12:" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MidiStableName(c.raw), c.stable) << c.raw;
}

} // namespace
