#pragma once
// How the effect editors tell the owner of an effect chain (the console) that
// the chain changed. The deferred form only marks the chain; the owner
// rebuilds on its next timer tick, so a burst of slider moves reaches the
// audio path once. The immediate form rebuilds before it returns: an effect
// leaves the console's use that way before it is deleted.

class DJConsole;

class VSoundProcessChainNotify {
public:
    virtual void djntfProcessChainUpdate() = 0;
    virtual void djntfProcessChainUpdateNow() = 0;

protected:
    ~VSoundProcessChainNotify() = default;
};

class VMasterFxChainNotify {
public:
    virtual void djntfProcessMasterFxChainUpdate() = 0;
    virtual void djntfProcessMasterFxChainUpdateNow() = 0;

protected:
    ~VMasterFxChainNotify() = default;
};

// Both notifications passed on to the console's rebuild calls.
class VConsoleEffectsNotify final : public VSoundProcessChainNotify, public VMasterFxChainNotify {
public:
    explicit VConsoleEffectsNotify(DJConsole& console) : console(console) { }
    void djntfProcessChainUpdate() override;
    void djntfProcessChainUpdateNow() override;
    void djntfProcessMasterFxChainUpdate() override;
    void djntfProcessMasterFxChainUpdateNow() override;

private:
    DJConsole& console;
};
