#pragma once
// The dragging side of an XDND drag as a file manager plays it, on a
// connection of its own to the X server, so that to the program under test
// it is another client: it moves the pointer, finds the XdndAware window
// under it, offers "text/uri-list", waits for each XdndStatus before the next
// position, drops only when the last status accepted (else leaves), hands the
// list over through the XdndSelection and waits for XdndFinished.
//
// Nothing blocks: Pump serves the connection and the test calls it from its
// loop (RunLoopUntil) while the program's own loop runs. Xlib's headers stay
// in the .cpp: their macros (None, Bool, Status) break other headers.
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

class XdndSource {
public:
    using XId = unsigned long; // a window, an atom or a time of the X protocol

    XdndSource() = default;
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Connects to the display of $DISPLAY; false when there is none.
    bool Open();
    // Leaves a drag still open and disconnects; call while the target
    // window still exists.
    void Close();
    // Puts the pointer on x, y of the screen and enters the XdndAware
    // top-level window there with uris; false when no such window is there.
    bool Enter(const std::vector<std::string>& uris, int x, int y);
    // The pointer moves on to x, y; sent once the last position is answered.
    void MoveTo(int x, int y);
    // The button is let go: a drop when the target accepted, else a leave.
    void Release();
    // Takes what the target sent; call while waiting for one of the states.
    void Pump();

    // The uri list as the selection carries it: each line ends in CR LF.
    static std::string UriList(const std::vector<std::string>& uris);

    // What the target answered.
    int statuses = 0;           // XdndStatus messages
    bool accepted = false;      // the last one accepted the drag
    bool positionPending = false; // a position waits for its status
    int dataRequests = 0;       // the list handed over through the selection
    bool dropped = false, left = false;
    bool finished = false, finishedOk = false;
    XId target = 0; // the XdndAware window entered

private:
    struct Atoms {
        XId aware, selection, enter, position, status, leave, drop, finished, copy, uriList, targets, clock;
    };
    XId ServerTime();
    XId AwareWindowAt(int x, int y, int& version);
    void SendClient(XId type, long l1, long l2, long l3, long l4);
    void SendPosition(int x, int y);
    void AnswerSelectionRequest(const _XEvent& event);
    void OnStatusOrFinished(const _XEvent& event);

    _XDisplay* m_display = nullptr;
    XId m_window = 0;
    Atoms m_atoms {};
    int m_version = 0;
    std::string m_list;
    int m_nextX = 0, m_nextY = 0;
    bool m_moveWaiting = false, m_releaseWaiting = false;
    XId m_time = 0;
};
