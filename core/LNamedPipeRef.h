#pragma once
// A connection to a local program of ours (the companion editor, the daemon)
// through its Unix-domain stream socket ".spipe.<name>" in that program's
// private runtime folder. Only a socket of the current user, with a peer of
// the current user, is ever connected: another user cannot pose as the
// program and receive what we send.

class LNamedPipeRef {
public:
    LNamedPipeRef() = default;
    LNamedPipeRef(const LNamedPipeRef&) = delete;
    LNamedPipeRef& operator=(const LNamedPipeRef&) = delete;
    ~LNamedPipeRef() { Close(); }

    // out (260 bytes): the socket's path. "vornd" lives in this program's
    // runtime folder, any other name in the one of application.
    static void MakeFilePath(char* out, const char* name, const char* application);
    // The runtime folder of an application (out: 260 bytes): ours is the
    // program's private runtime folder; another's is its name in lower case
    // below $XDG_RUNTIME_DIR, else "/tmp/<name>-<uid>".
    static void GetRuntimeFolder(char* out, const char* application);

    // Connects when the socket file exists and belongs to us and the peer is
    // ours; the descriptor is then non-blocking and close-on-exec. Returns
    // the descriptor, -1 otherwise (no socket is left open).
    int _Open(const char* name, const char* application);
    void Close();
    int GetDescriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
