#pragma once
// Helpers of the DJ engine tests: a private home for the user's data and
// settings, main-thread delivery of queued notifications, and generated
// tracks written as WAV files.

#include "../../../audio/formats/support/FormatFixtures.h"
#include "LQueuedNotifyDataHandler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace enginetest {

// HOME and the XDG folders point into a scratch folder for the object's life.
class TempHome {
public:
    TempHome();
    ~TempHome();
    std::string Path(const std::string& name) const { return scratch.Path(name); }

private:
    fixtures::ScratchFolder scratch;
    std::vector<std::pair<std::string, std::string>> saved;
};

// Runs everything the main thread has been sent.
void DeliverQueued();
// Delivers queued notifications until done() or the time is up.
bool WaitUntil(const std::function<bool()>& done, int seconds = 60);

// Keeps every notification it is sent, in order.
class NotifyRecorder : public LQueuedNotifyDataHandler {
public:
    struct Received {
        std::uint32_t id;
        std::vector<unsigned char> bytes;
    };
    ~NotifyRecorder() override { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(std::uint32_t id, const void* data, std::uint32_t size) override;
    std::vector<Received> received;
    size_t Count(std::uint32_t id) const;
};

// A stereo 44.1 kHz 16-bit WAV file of a kick on every beat and a hat between
// beats; false when it could not be written.
bool WriteBeatTrack(const std::string& path, double bpm, double seconds);

} // namespace enginetest
