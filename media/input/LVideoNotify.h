#pragma once
// What the frame pump tells its listener; every call is empty by default so
// a listener overrides only what it needs. The last argument is the notify
// id the pump holds.

class LVideoNotify {
public:
    virtual ~LVideoNotify() = default;
    virtual void vpntfTime(int /*positionMs*/, int /*id*/) { }
    virtual void vpntfEndOfStream(int /*id*/) { }
    virtual void vpntfSourceUnplugged(int /*id*/) { }
    virtual void vpntfSinkError(int /*id*/) { }
    virtual void vpntfFps(unsigned int /*fps*/, int /*id*/) { }
    virtual void vpntfPlay(int /*id*/) { }
    virtual void vpntfStop(int /*id*/) { }
};
