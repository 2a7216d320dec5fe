/*
 * Lets a worker thread own a video control that lives on the main thread. The proxy posts a
 * creation record with its serial, the handler has its window build the control, and the shared
 * link carries the result back under one mutex and condition variable. Frames then go straight
 * from proxy to control with that mutex held, which is what keeps the control alive during a
 * write. Closing the proxy posts the same serial again, so that only its own control is destroyed.
 */
#include "LVideoRenderOpenGLControlHandler.h"

#include "LApplication.h"
#include "LThread.h"
#include "LVideoRenderGLControl.h"

#include <chrono>
#include <cstring>
#include <type_traits>

namespace {

// The payload of a create notification, copied by value with the record.
struct CreationRecord {
    uint32_t serial = 0;
    LVideoDisplaySinkCallbackInterWins ids;
    LVideoFormat format;
};
// The record travels as raw bytes and is rebuilt with memcpy, which is only valid for a trivially
// copyable type.
static_assert(std::is_trivially_copyable_v<CreationRecord>);

// The sink format of a control or proxy: format as B8G8R8A8, default strides.
LVideoFormat SinkFormat(const LVideoFormat& format)
{
    // Must agree with the format the LVideoRenderGLControl constructor sets up, since the proxy
    // reports this one without asking the control.
    LVideoFormat sink = format;
    sink.image.code = kPixelFormatB8G8R8A8;
    sink.image.bottomUp = false;
    sink.image.SetDefaultAlignment();
    sink.planeLayout = kImageStoreModeBlock;
    return sink;
}

} // namespace

void LVideoRenderHandlerLink::EvQueuedNotifyData(uint32_t type, const void* data, uint32_t size)
{
    if (handler != nullptr)
        handler->EvQueuedNotifyData(type, data, size);
}

LVideoRenderOpenGLControlHandler::LVideoRenderOpenGLControlHandler()
    : mLink(std::make_shared<LVideoRenderHandlerLink>())
{
    mLink->handler = this;
}

LVideoRenderOpenGLControlHandler::~LVideoRenderOpenGLControlHandler()
{
    // Notifications stop before the handler pointer is cleared. handlerGone is set before
    // DestroyControl signals the condition, so that a woken proxy sees it and gives up.
    mLink->QueuedNotifyDataHandlerDestroy();
    mLink->handler = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLink->lock);
        mLink->handlerGone = true;
    }
    DestroyControl(0, true);
}

LVideoRenderGLControl* LVideoRenderOpenGLControlHandler::GetControl() const
{
    std::lock_guard<std::mutex> guard(mLink->lock);
    return mLink->control;
}

void LVideoRenderOpenGLControlHandler::ControlCreate(LWindow& window, int controlId,
                                                     const LVideoDisplaySinkCallbackInterWins& ids,
                                                     const LVideoFormat& format)
{
    // The old control goes first, so two never exist for this handler at once.
    DestroyControl(0, true);
    auto* control = new LVideoRenderGLControl(window, controlId, ids, format);
    // This reference belongs to the link and is given back by Release in DestroyControl.
    control->AddRef();
    {
        std::lock_guard<std::mutex> guard(mLink->lock);
        mLink->control = control;
        // Still 0 when the window calls ControlCreate outside a creation request, so no proxy
        // takes that control for its own.
        mLink->controlSerial = mLink->creatingSerial;
    }
    mLink->created.Set();
    mLink->destroyed.Reset();
    mLink->changed.notify_all();
}

void LVideoRenderOpenGLControlHandler::DestroyControl(uint32_t serial, bool any)
{
    LVideoRenderGLControl* control = nullptr;
    {
        // Taking the pointer waits for a proxy's write in progress, as that holds the same lock;
        // later writes find null. Release can then run without the lock.
        std::lock_guard<std::mutex> guard(mLink->lock);
        // If proxy 4 has replaced the control of proxy 3, a late destroy request with serial 3
        // matches nothing here.
        if (mLink->control != nullptr && (any || mLink->controlSerial == serial)) {
            control = mLink->control;
            mLink->control = nullptr;
            mLink->controlSerial = 0;
        }
    }
    // A request of a proxy whose control is long gone leaves a newer one alone.
    if (control == nullptr && !any)
        return;
    mLink->created.Reset();
    if (control != nullptr)
        control->Release();
    mLink->destroyed.Set();
    mLink->changed.notify_all();
}

void LVideoRenderOpenGLControlHandler::EvQueuedNotifyData(uint32_t type, const void* data, uint32_t size)
{
    switch (type) {
    case kNotifyCreate: {
        if (data == nullptr || size != sizeof(CreationRecord))
            return;
        CreationRecord record;
        memcpy(&record, data, sizeof record);
        // Read by ControlCreate, so the window has to call that from within EvControlCreate for
        // the proxy to recognise its control.
        mLink->creatingSerial = record.serial;
        EvControlCreate(record.ids, record.format);
        mLink->creatingSerial = 0;
        // A window that made no control still answers, so the proxy stops waiting.
        {
            std::lock_guard<std::mutex> guard(mLink->lock);
            mLink->answeredSerial = record.serial;
        }
        mLink->changed.notify_all();
        return;
    }
    case kNotifyDestroy: {
        uint32_t serial = 0;
        if (data == nullptr || size != sizeof serial)
            return;
        memcpy(&serial, data, sizeof serial);
        DestroyControl(serial, false);
        return;
    }
    default:
        // Writes go straight from the proxy to the control; a write request
        // here would have the main thread wait for itself.
        return;
    }
}

LVideoRenderGLControlProxy::LVideoRenderGLControlProxy(LVideoRenderOpenGLControlHandler& handler,
                                                       const LVideoDisplaySinkCallbackInterWins& ids,
                                                       const LVideoFormat& format)
    : mLink(handler.GetLink())
{
    mFormat = SinkFormat(format);
    CreationRecord record;
    {
        std::lock_guard<std::mutex> guard(mLink->lock);
        iSerial = mLink->nextSerial++;
        // 0 is skipped on wrap because it stands for a control that no proxy asked for.
        if (mLink->nextSerial == 0)
            mLink->nextSerial = 1;
    }
    record.serial = iSerial;
    record.ids = ids;
    record.format = mFormat;
    // Posted with the lock free, because the main thread needs it to serve the request.
    mLink->PostNotifyFromSender(LVideoRenderOpenGLControlHandler::kNotifyCreate, &record, sizeof record);
    std::unique_lock<std::mutex> locked(mLink->lock);
    // The second condition ends the wait when the window served the record but made no control.
    WaitFor(locked, [this] { return mLink->controlSerial == iSerial || mLink->answeredSerial >= iSerial; });
}

LVideoRenderGLControlProxy::~LVideoRenderGLControlProxy()
{
    // Sent even if no control arrived in time, so that one created after the wait gave up is still
    // asked to go.
    mLink->PostNotifyFromSender(LVideoRenderOpenGLControlHandler::kNotifyDestroy, &iSerial, sizeof iSerial);
    if (LApplication::IsApplicationEventLoopFinished())
        return;
    std::unique_lock<std::mutex> locked(mLink->lock);
    // The serial changes when DestroyControl takes the control away; if it differs already, there
    // is nothing to wait for.
    if (mLink->controlSerial == iSerial)
        WaitFor(locked, [this] { return mLink->controlSerial != iSerial; });
}

template <class TDone>
bool LVideoRenderGLControlProxy::WaitFor(std::unique_lock<std::mutex>& locked, TDone done)
{
    // Slices, so a loop that finishes meanwhile (no notification is served
    // after that) ends the wait early.
    constexpr auto kSlice = std::chrono::milliseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // The caller holds the lock, so done() may read the link's fields; wait_for gives it up while
    // sleeping, which lets the main thread make progress.
    while (!done()) {
        if (mLink->handlerGone || LApplication::IsApplicationEventLoopFinished())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // With 20 ms left the sleep is 20 ms rather than 50, so the deadline is not overrun by a
        // slice.
        mLink->changed.wait_for(locked, std::min<std::chrono::steady_clock::duration>(kSlice, deadline - now));
    }
    return true;
}

bool LVideoRenderGLControlProxy::HasControl()
{
    std::lock_guard<std::mutex> guard(mLink->lock);
    return mLink->control != nullptr && mLink->controlSerial == iSerial;
}

bool LVideoRenderGLControlProxy::IsAnswered()
{
    std::lock_guard<std::mutex> guard(mLink->lock);
    return mLink->answeredSerial >= iSerial;
}

bool LVideoRenderGLControlProxy::WriteFrame(const LVideoFrame& frame)
{
    std::unique_lock<std::mutex> locked(mLink->lock);
    const auto mine = [this] { return mLink->control != nullptr && mLink->controlSerial == iSerial; };
    // Once the request is answered this no longer blocks: frames after the control has gone are
    // dropped at once, not after a full wait.
    if (!WaitFor(locked, [&] { return mine() || mLink->answeredSerial >= iSerial; }) || !mine())
        return true;
    LVideoRenderGLControl* control = mLink->control;
    // The link's lock stays held across the write and the position read, so DestroyControl cannot
    // release the control in between.
    const bool taken = control->WriteFrame(frame);
    iPosition = control->GetPosition();
    return taken;
}

LVideoSink LVideoOpenRenderSink(LVideoRenderOpenGLControlHandler& handler, LWindow& window, int controlId,
                                const LVideoFormat& format, const LVideoDisplaySinkCallbackInterWins& ids,
                                LGuiColorRef)
{
    // A proxy here would wait for a notification that only this same thread can serve.
    if (LIsMainThread())
        return LVideoSink(new LVideoRenderGLControl(window, controlId, ids, format));
    return LVideoSink(new LVideoRenderGLControlProxy(handler, ids, format));
}
