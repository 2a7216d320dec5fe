/*
 * Merges the ALSA and JACK ports that RtMidi finds with in-process virtual sources into one
 * indexed list, and opens an entry as a port that passes packets to a sink. Listing and opening
 * both enumerate afresh; a backend port is then found again by name, a virtual source by its
 * address. Virtual sources and their ports meet in one registry, whose mutex guards both lists and
 * is held during delivery. RtMidi ports deliver from the callback instead, gated by an atomic
 * flag.
 */
#include "MidiInput.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kClientName = "Vorn DJ";
constexpr const char* kInputPortName = "Vorn DJ MIDI In";
constexpr const char* kAlsaSequencerDevice = "/dev/snd/seq";

// RtMidi reports warnings on stderr unless a callback takes them; failures
// that matter surface as exceptions, caught where the call is made.
void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) { }

void Quiet(const char*) { }

// A JACK client is only made where a server runs: the library (and RtMidi)
// would otherwise report the missing server on stderr at every listing.
bool JackServerRunning()
{
    // The handlers are process-wide, so one installation is enough; it has to come before the
    // first jack_client_open, which would already report a missing server.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        jack_set_error_function(&Quiet);
        jack_set_info_function(&Quiet);
    });
    jack_status_t status{};
    // JackNoStartServer keeps the probe from launching a server itself, which would make the
    // answer true on a machine where none was running.
    jack_client_t* client = jack_client_open("Vorn DJ probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

// ---- virtual sources

class VirtualPort;

// Both lists hold plain pointers and own nothing: constructors add an object and destructors
// remove it, under the mutex. The mutex is recursive because the same thread can need it twice, as
// when a sink called from Send stops its port.
struct VirtualRegistry {
    std::recursive_mutex mutex; // held while a packet is delivered
    std::vector<MidiVirtualSource*> sources;
    std::vector<VirtualPort*> ports;
};

// Built on first use, so a virtual source constructed during static initialisation already finds
// it.
VirtualRegistry& Registry()
{
    static VirtualRegistry* registry = new VirtualRegistry; // outlives static destructors
    return *registry;
}

class VirtualPort final : public MidiInputPort {
public:
    VirtualPort(const MidiVirtualSource* source, MidiInputSink& sink) : mSource(source), mSink(sink)
    {
        // MidiOpenSource constructs the port with this mutex already held, so a plain mutex would
        // deadlock here.
        std::lock_guard lock(Registry().mutex);
        Registry().ports.push_back(this);
    }
    ~VirtualPort() override
    {
        // Waits for a Send running on another thread, so once the destructor is through no packet
        // can reach the sink from this port.
        std::lock_guard lock(Registry().mutex);
        auto& ports = Registry().ports;
        ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
    }
    bool Start() override
    {
        std::lock_guard lock(Registry().mutex);
        // The source was destroyed after the port was opened; such a port stays valid but can
        // never start again.
        if (mSource == nullptr)
            return false;
        mStarted = true;
        return true;
    }
    void Stop() override
    {
        std::lock_guard lock(Registry().mutex);
        mStarted = false;
    }
    // Registry lock held.
    bool Deliver(const MidiVirtualSource* source, const std::vector<uint8_t>& bytes, uint64_t timeMs)
    {
        // Send offers its packet to every registered port, so each one filters by source address.
        // A detached port holds null, which matches no sender.
        if (!mStarted || source != mSource)
            return false;
        mSink.OnMidiPacket(bytes.data(), bytes.size(), timeMs);
        return true;
    }
    // Registry lock held: the source went away.
    void Detach(const MidiVirtualSource* source)
    {
        if (mSource == source)
            mSource = nullptr;
    }

private:
    const MidiVirtualSource* mSource;
    MidiInputSink& mSink;
    bool mStarted = false;
};

// ---- RtMidi sources

class RtMidiPort final : public MidiInputPort {
public:
    RtMidiPort(std::unique_ptr<RtMidiIn> in, MidiInputSink& sink) : mIn(std::move(in)), mSink(sink)
    {
        // The callback keeps this address as its context. Messages that arrive before Start find
        // mStarted false and are dropped.
        mIn->setCallback(&RtMidiPort::OnMessage, this);
    }
    ~RtMidiPort() override
    {
        // Cleared first, so messages arriving while the port closes are dropped. The catch below
        // is needed because an exception leaving a destructor would end the program.
        mStarted = false;
        try {
            mIn->cancelCallback();
            mIn->closePort(); // joins the backend's thread
        } catch (const RtMidiError&) {
        }
    }
    bool Start() override
    {
        mStarted = mIn->isPortOpen();
        return mStarted;
    }
    void Stop() override { mStarted = false; }

private:
    // RtMidi's thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* context)
    {
        auto* self = static_cast<RtMidiPort*>(context);
        // The acquire load pairs with the store in Start: whatever the opening thread wrote before
        // Start is visible here when the sink is called.
        if (message == nullptr || message->empty() || !self->mStarted.load(std::memory_order_acquire))
            return;
        // RtMidi's own time argument is the delta from the previous message, so it is ignored and
        // the packet gets the clock that Send uses by default.
        self->mSink.OnMidiPacket(message->data(), message->size(), MidiMonotonicMs());
    }

    std::unique_ptr<RtMidiIn> mIn;
    MidiInputSink& mSink;
    std::atomic<bool> mStarted{ false };
};

// ---- listing

struct SourceRef {
    RtMidi::Api api = RtMidi::UNSPECIFIED; // UNSPECIFIED: a virtual source
    unsigned port = 0;
    std::string name;
    // Not owned, and possibly dangling once Enumerate has released the lock: compare it with the
    // live list before any use.
    const MidiVirtualSource* source = nullptr;
};

std::unique_ptr<RtMidiIn> MakeInput(RtMidi::Api api)
{
    try {
        auto in = std::make_unique<RtMidiIn>(api, kClientName);
        // Can only be set once the object exists, so a failure in the constructor still throws and
        // becomes null below.
        in->setErrorCallback(&IgnoreRtMidiError, nullptr);
        return in;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

bool ApiAvailable(RtMidi::Api api)
{
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    // Asked for an API it was not built with, RtMidi falls back to another one, whose ports would
    // then be listed under the wrong backend.
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
        return false;
    if (api == RtMidi::LINUX_ALSA)
        return access(kAlsaSequencerDevice, R_OK | W_OK) == 0;
    if (api == RtMidi::UNIX_JACK)
        return JackServerRunning();
    return true;
}

void AppendBackendSources(RtMidi::Api api, std::vector<SourceRef>& out)
{
    if (!ApiAvailable(api))
        return;
    std::unique_ptr<RtMidiIn> in = MakeInput(api);
    if (in == nullptr)
        return;
    // An exception part way ends this backend's listing but keeps the entries already appended.
    try {
        const unsigned count = in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = in->getPortName(i);
            if (!name.empty())
                out.push_back({ api, i, MidiStableName(name), nullptr });
        }
    } catch (const RtMidiError&) {
    }
}

std::vector<SourceRef> Enumerate()
{
    // The order of these steps defines the public index: with two ALSA ports and one JACK port,
    // the first virtual source is number 3.
    std::vector<SourceRef> sources;
    AppendBackendSources(RtMidi::LINUX_ALSA, sources);
    AppendBackendSources(RtMidi::UNIX_JACK, sources);
    std::lock_guard lock(Registry().mutex);
    for (const MidiVirtualSource* v : Registry().sources)
        sources.push_back({ RtMidi::UNSPECIFIED, 0, v->Name(), v });
    return sources;
}

std::unique_ptr<MidiInputPort> OpenBackendPort(const SourceRef& ref, MidiInputSink& sink, std::string* error)
{
    std::unique_ptr<RtMidiIn> in = ApiAvailable(ref.api) ? MakeInput(ref.api) : nullptr;
    if (in == nullptr) {
        if (error != nullptr)
            *error = "The MIDI system could not be opened.";
        return nullptr;
    }
    try {
        // The index may have moved since the list was made: find the name again.
        const unsigned count = in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (MidiStableName(in->getPortName(i)) != ref.name)
                continue;
            in->openPort(i, kInputPortName);
            // With an error callback installed RtMidi reports a failed open to it rather than
            // throwing, so the port's state has to be checked. Leaving the loop ends in the "not
            // connected" error.
            if (!in->isPortOpen())
                break;
            return std::make_unique<RtMidiPort>(std::move(in), sink);
        }
    } catch (const RtMidiError& e) {
        if (error != nullptr)
            *error = e.getMessage();
        return nullptr;
    }
    if (error != nullptr)
        *error = "The MIDI source \"" + ref.name + "\" is not connected.";
    return nullptr;
}

} // namespace

uint64_t MidiMonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12000 + 345 = 12345; the fraction of a millisecond is cut off.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

std::string MidiStableName(const std::string& name)
{
    // "<name> 20:0": digits, a colon, digits after the last space.
    const size_t space = name.rfind(' ');
    // A space at position 0 would leave an empty name after the cut.
    if (space == std::string::npos || space == 0)
        return name;
    const std::string tail = name.substr(space + 1);
    const size_t colon = tail.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size())
        return name;
    // Only the first colon is exempt from the digit test. "Pad 20:0" becomes "Pad", while "Pad
    // A:1" and "Pad 1:2:3" stay whole. The cast matters for UTF-8 names, as isdigit is undefined
    // for negative values.
    for (size_t i = 0; i < tail.size(); ++i)
        if (i != colon && std::isdigit(static_cast<unsigned char>(tail[i])) == 0)
            return name;
    return name.substr(0, space);
}

std::vector<std::string> MidiSourceNames()
{
    std::vector<std::string> names;
    for (const SourceRef& ref : Enumerate())
        names.push_back(ref.name);
    return names;
}

std::unique_ptr<MidiInputPort> MidiOpenSource(size_t index, MidiInputSink& sink, std::string* error)
{
    // The index counts in a list made now, so it means what MidiSourceNames() showed only while no
    // source has come or gone in between.
    const std::vector<SourceRef> sources = Enumerate();
    if (index >= sources.size()) {
        if (error != nullptr)
            *error = "There is no MIDI source " + std::to_string(index) + ".";
        return nullptr;
    }
    const SourceRef& ref = sources[index];
    if (ref.source == nullptr)
        return OpenBackendPort(ref, sink, error);
    // Enumerate released the lock, so the source may be gone by now. Holding it from this check
    // until the port is registered means the source's destructor either ran before, and is
    // noticed, or runs later and detaches the port.
    std::lock_guard lock(Registry().mutex);
    const auto& live = Registry().sources;
    if (std::find(live.begin(), live.end(), ref.source) == live.end()) {
        if (error != nullptr)
            *error = "The MIDI source \"" + ref.name + "\" is not connected.";
        return nullptr;
    }
    return std::make_unique<VirtualPort>(ref.source, sink);
}

MidiVirtualSource::MidiVirtualSource(std::string name) : mName(std::move(name))
{
    std::lock_guard lock(Registry().mutex);
    Registry().sources.push_back(this);
}

MidiVirtualSource::~MidiVirtualSource()
{
    // Blocks while another thread delivers. Ports still open on this source survive it, detached.
    std::lock_guard lock(Registry().mutex);
    auto& sources = Registry().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    for (VirtualPort* port : Registry().ports)
        port->Detach(this);
}

size_t MidiVirtualSource::Send(const std::vector<uint8_t>& bytes, uint64_t timeMs)
{
    if (timeMs == 0)
        timeMs = MidiMonotonicMs();
    // The sinks run on this thread with the lock held, so every taker has handled the packet when
    // Send returns, and a Start, Stop or open of a virtual port on another thread waits meanwhile.
    std::lock_guard lock(Registry().mutex);
    size_t taken = 0;
    for (VirtualPort* port : Registry().ports)
        taken += port->Deliver(this, bytes, timeMs) ? 1 : 0;
    return taken;
}

} // namespace platform
