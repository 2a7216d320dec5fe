#pragma once
// MIDI input sources on Linux: the ALSA sequencer's and JACK's readable ports
// (through RtMidi) and in-process virtual sources that tests feed. Sources are
// listed in one index order (ALSA, then JACK, then virtual) and named by their
// stable name: the port name without the "client:port" numbers ALSA appends,
// which change from one session to the next. Without /dev/snd/seq no ALSA
// source is listed; without a running JACK server no JACK source; neither is
// an error. RtMidi's exceptions end in this layer: failures are false/null.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Milliseconds of the monotonic clock; every MIDI packet is stamped with it.
uint64_t MidiMonotonicMs();

// name without a trailing " <client>:<port>" pair of numbers.
std::string MidiStableName(const std::string& name);

// Receives the bytes of each packet of an open source, on the backend's own
// thread (the caller's thread for a virtual source). Must not block.
class MidiInputSink {
public:
    virtual ~MidiInputSink() = default;
    virtual void OnMidiPacket(const uint8_t* bytes, size_t size, uint64_t timeMs) = 0;
};

// One open source. Packets reach the sink only between Start and Stop; the
// destructor stops and closes, waiting for a packet being delivered.
class MidiInputPort {
public:
    virtual ~MidiInputPort() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
};

// The stable names of all sources now, in index order.
std::vector<std::string> MidiSourceNames();
// Opens source index of MidiSourceNames(); null (and error set when given)
// when it is gone or cannot be opened.
std::unique_ptr<MidiInputPort> MidiOpenSource(size_t index, MidiInputSink& sink, std::string* error = nullptr);

// An in-process source listed under name while it exists.
class MidiVirtualSource {
public:
    explicit MidiVirtualSource(std::string name);
    ~MidiVirtualSource();
    MidiVirtualSource(const MidiVirtualSource&) = delete;
    MidiVirtualSource& operator=(const MidiVirtualSource&) = delete;

    // Delivers one packet to every started port open on this source, stamped
    // timeMs (now when 0). Returns how many ports took it.
    size_t Send(const std::vector<uint8_t>& bytes, uint64_t timeMs = 0);
    const std::string& Name() const { return mName; }

private:
    std::string mName;
};

} // namespace platform
