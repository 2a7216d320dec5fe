#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kNewestVersion = 5;

// The PropertyNotify that our own property change caused.
Bool IsClockChange(Display*, XEvent* event, XPointer window)
{
    return event->type == PropertyNotify && event->xproperty.window == *reinterpret_cast<Window*>(window);
}

} // namespace

XdndSource::~XdndSource()
{
    Close();
}

void XdndSource::Close()
{
    if (m_display == nullptr)
        return;
    // A drag the test left open is left as a file manager would leave it.
    if (target != None && !dropped && !left) {
        left = true;
        SendClient(m_atoms.leave, 0, 0, 0, 0);
    }
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

bool XdndSource::Open()
{
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr)
        return false;
    const Window root = DefaultRootWindow(m_display);
    // Never mapped: it owns the selection and receives the target's answers.
    m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_window, PropertyChangeMask);
    const char* names[] = { "XdndAware", "XdndSelection", "XdndEnter",      "XdndPosition",  "XdndStatus", "XdndLeave",
                            "XdndDrop",  "XdndFinished",  "XdndActionCopy", "text/uri-list", "TARGETS",    "XDND_TEST_CLOCK" };
    Atom atoms[12] = {};
    static_assert(sizeof atoms == sizeof(Atoms), "one atom a name");
    XInternAtoms(m_display, const_cast<char**>(names), 12, False, atoms);
    m_atoms = { atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],  atoms[5],
                atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11] };
    XSync(m_display, False);
    return true;
}

std::string XdndSource::UriList(const std::vector<std::string>& uris)
{
    std::string list;
    for (const std::string& uri : uris)
        list += uri + "\r\n";
    return list;
}

// The server's time now: the selection and the target's data requests are
// stamped with it, and a request older than the ownership finds no owner.
XdndSource::XId XdndSource::ServerTime()
{
    XChangeProperty(m_display, m_window, m_atoms.clock, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
    XEvent event;
    XIfEvent(m_display, &event, IsClockChange, reinterpret_cast<XPointer>(&m_window));
    return event.xproperty.time;
}

// Walks down from the root to the first window under the point that says it
// takes XDND, as the protocol asks of a source.
XdndSource::XId XdndSource::AwareWindowAt(int x, int y, int& version)
{
    const Window root = DefaultRootWindow(m_display);
    Window parent = root;
    for (int depth = 0; depth < 16; ++depth) {
        Window child = None;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(m_display, root, parent, x, y, &cx, &cy, &child) || child == None)
            return None;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool aware = XGetWindowProperty(m_display, child, m_atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                                              &count, &after, &data) == Success &&
                           type == XA_ATOM && format == 32 && count == 1;
        if (aware)
            version = int(*reinterpret_cast<long*>(data));
        if (data != nullptr)
            XFree(data);
        if (aware)
            return child;
        parent = child;
    }
    return None;
}

void XdndSource::SendClient(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    XClientMessageEvent& message = event.xclient;
    message.type = ClientMessage;
    message.display = m_display;
    message.window = target;
    message.message_type = type;
    message.format = 32;
    message.data.l[0] = long(m_window);
    message.data.l[1] = l1;
    message.data.l[2] = l2;
    message.data.l[3] = l3;
    message.data.l[4] = l4;
    XSendEvent(m_display, target, False, NoEventMask, &event);
    XFlush(m_display);
}

void XdndSource::SendPosition(int x, int y)
{
    positionPending = true;
    m_time = ServerTime();
    SendClient(m_atoms.position, 0, (long(x) << 16) | long(y), long(m_time), long(m_atoms.copy));
}

bool XdndSource::Enter(const std::vector<std::string>& uris, int x, int y)
{
    if (m_display == nullptr || target != None)
        return false;
    // The pointer is where a person's drag is.
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
    int version = 0;
    target = AwareWindowAt(x, y, version);
    if (target == None || version < 3)
        return false;
    m_version = version < kNewestVersion ? version : kNewestVersion;
    m_list = UriList(uris);
    XSetSelectionOwner(m_display, m_atoms.selection, m_window, ServerTime());
    if (XGetSelectionOwner(m_display, m_atoms.selection) != m_window)
        return false;
    // Up to three types ride in the message itself.
    SendClient(m_atoms.enter, long(m_version) << 24, long(m_atoms.uriList), 0, 0);
    SendPosition(x, y);
    return true;
}

void XdndSource::MoveTo(int x, int y)
{
    if (m_display == nullptr || target == None)
        return;
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
    if (positionPending) {
        m_nextX = x;
        m_nextY = y;
        m_moveWaiting = true;
        return;
    }
    SendPosition(x, y);
}

void XdndSource::Release()
{
    if (target == None || dropped || left)
        return;
    if (positionPending || m_moveWaiting) {
        m_releaseWaiting = true;
        return;
    }
    if (accepted) {
        dropped = true;
        SendClient(m_atoms.drop, 0, long(ServerTime()), 0, 0);
    } else {
        left = true;
        SendClient(m_atoms.leave, 0, 0, 0, 0);
    }
}

void XdndSource::AnswerSelectionRequest(const XEvent& requestEvent)
{
    const XSelectionRequestEvent& request = requestEvent.xselectionrequest;
    XEvent event {};
    XSelectionEvent& reply = event.xselection;
    reply.type = SelectionNotify;
    reply.display = m_display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None; // refused
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == m_atoms.selection && request.target == m_atoms.uriList) {
        XChangeProperty(m_display, request.requestor, property, m_atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(m_list.data()), int(m_list.size()));
        reply.property = property;
        ++dataRequests;
    } else if (request.selection == m_atoms.selection && request.target == m_atoms.targets) {
        const Atom offered[] = { m_atoms.targets, m_atoms.uriList };
        XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.property = property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &event);
    XFlush(m_display);
}

void XdndSource::OnStatusOrFinished(const XEvent& event)
{
    const XClientMessageEvent& message = event.xclient;
    if (target == None || Window(message.data.l[0]) != target)
        return;
    if (message.message_type == m_atoms.status) {
        ++statuses;
        accepted = (message.data.l[1] & 1) != 0;
        positionPending = false;
        if (m_moveWaiting) {
            m_moveWaiting = false;
            SendPosition(m_nextX, m_nextY);
        } else if (m_releaseWaiting) {
            m_releaseWaiting = false;
            Release();
        }
    } else if (message.message_type == m_atoms.finished) {
        finished = true;
        // Before version 5 the message carries no verdict.
        finishedOk = m_version < 5 || (message.data.l[1] & 1) != 0;
    }
}

void XdndSource::Pump()
{
    if (m_display == nullptr)
        return;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == SelectionRequest)
            AnswerSelectionRequest(event);
        else if (event.type == ClientMessage)
            OnStatusOrFinished(event);
    }
}
