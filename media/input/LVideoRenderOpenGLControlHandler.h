#pragma once
// Render sinks opened from any thread. Controls exist only on the main
// thread: a worker that opens a render sink gets a proxy, which asks the
// window hosting the video (through its handler) to create the control on
// the main thread and then writes into it, and asks for it to be destroyed
// when closed.
//
// Waits: a proxy waits for the main thread at most kWaitMs each time, and not
// at all once the handler is gone or the application's loop has finished,
// so a main thread that stops the writer while a proxy opens or closes
// delays it at most that long and never deadlocks. The proxy reaches the
// control only under the handler's lock, which the main thread takes before
// it destroys the control.

#include "LGuiColor.h"
#include "LQueuedNotifyDataHandler.h"
#include "LSignalObject.h"
#include "LVideoRenderFrame.h"
#include "LVideoSinkBase.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class LWindow;
class LVideoRenderGLControl;
class LVideoRenderOpenGLControlHandler;

// What a handler and the proxies it serves share; the proxies keep it
// alive after the handler is gone.
class LVideoRenderHandlerLink : public LQueuedNotifyDataHandler {
public:
    // Main thread: passed on to the handler while there is one.
    void EvQueuedNotifyData(uint32_t type, const void* data, uint32_t size) override;

    LSignalObject created;   // set while a control exists
    LSignalObject destroyed; // set when a control has been destroyed
    std::mutex lock;         // guards what follows
    std::condition_variable changed;
    LVideoRenderGLControl* control = nullptr;
    uint32_t controlSerial = 0; // the proxy the control was made for (0: made directly)
    bool handlerGone = false;
    uint32_t nextSerial = 1;
    // The last proxy whose creation record the window has served (with or
    // without making a control).
    uint32_t answeredSerial = 0;
    // Main thread only.
    LVideoRenderOpenGLControlHandler* handler = nullptr;
    uint32_t creatingSerial = 0; // the proxy whose creation record is being served
};

// The mix-in of the window that hosts a video display.
class LVideoRenderOpenGLControlHandler {
public:
    static constexpr uint32_t kNotifyCreate = 0;
    static constexpr uint32_t kNotifyDestroy = 1;
    static constexpr uint32_t kNotifyWrite = 2;

    LVideoRenderOpenGLControlHandler();
    // Main thread: stops the notifications, destroys a control that still
    // exists and releases every proxy that waits.
    virtual ~LVideoRenderOpenGLControlHandler();
    LVideoRenderOpenGLControlHandler(const LVideoRenderOpenGLControlHandler&) = delete;
    LVideoRenderOpenGLControlHandler& operator=(const LVideoRenderOpenGLControlHandler&) = delete;

    // The hosting window calls ControlCreate with itself and the pane it
    // keeps for the video.
    virtual void EvControlCreate(const LVideoDisplaySinkCallbackInterWins& ids, const LVideoFormat& format) = 0;

    // Main thread: a new control replaces the one held; created is set,
    // destroyed reset.
    void ControlCreate(LWindow& window, int controlId, const LVideoDisplaySinkCallbackInterWins& ids,
                       const LVideoFormat& format);
    // Main thread: 0 create (a creation record), 1 destroy (a proxy's
    // serial); anything else, 2 included, is ignored.
    void EvQueuedNotifyData(uint32_t type, const void* data, uint32_t size);

    // Main thread.
    LVideoRenderGLControl* GetControl() const;
    LSignalObjectRef GetCreatedSignal() const { return mLink->created; }
    LSignalObjectRef GetDestroyedSignal() const { return mLink->destroyed; }
    const std::shared_ptr<LVideoRenderHandlerLink>& GetLink() const { return mLink; }

private:
    // Main thread: takes the control away under the lock, then destroys it.
    void DestroyControl(uint32_t serial, bool any);

    std::shared_ptr<LVideoRenderHandlerLink> mLink;
};

// Stands in for the control on a worker thread.
class LVideoRenderGLControlProxy : public LVideoSinkBase {
public:
    static constexpr unsigned kWaitMs = 5000;

    // Posts the creation record and waits (bounded) for the control.
    LVideoRenderGLControlProxy(LVideoRenderOpenGLControlHandler& handler, const LVideoDisplaySinkCallbackInterWins& ids,
                               const LVideoFormat& format);
    // Posts the destroy request and waits (bounded) for it to be served,
    // unless the application's loop has finished or no control was made.
    ~LVideoRenderGLControlProxy() override;

    // The control's WriteFrame on this thread; a frame for which no control
    // came within the wait, or whose window made none, is dropped. True
    // unless the control refused it.
    bool WriteFrame(const LVideoFrame& frame) override;

    // Whether the control made for this proxy exists now.
    bool HasControl();
    // Whether the window has served this proxy's creation request.
    bool IsAnswered();

private:
    // Waits until done() holds, the handler is gone or the loop finished;
    // false when none of them came within kWaitMs.
    template <class TDone>
    bool WaitFor(std::unique_lock<std::mutex>& locked, TDone done);

    std::shared_ptr<LVideoRenderHandlerLink> mLink;
    uint32_t iSerial = 0;
};

// A render sink for control controlId of window: the control itself on the
// main thread, a proxy through handler on any other. colour is not used.
LVideoSink LVideoOpenRenderSink(LVideoRenderOpenGLControlHandler& handler, LWindow& window, int controlId,
                                const LVideoFormat& format, const LVideoDisplaySinkCallbackInterWins& ids,
                                LGuiColorRef colour);
