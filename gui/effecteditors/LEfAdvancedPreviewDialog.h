#pragma once
// The base of modal dialogs that edit one effect while the user hears it: a
// looped copy of a track processed by the effect plays through an output
// player (the console's main player, stopped by the caller first), every
// change is swapped in live under the player's lock and heard from the
// audible position, and the processed waveform is rebuilt on a preview
// thread 500 ms after the last change. The effect's user presets live in
// the user settings (LEffectUserPresets).
//
// The preview thread never reads what the main thread edits: before each
// start the main thread asks the derived dialog for a processor, a function
// that holds copies of the effect's settings of that moment.

#include "LCoolButtonContainer.h"
#include "LDialog.h"
#include "LEffectUserPresets.h"
#include "LInterWinMessageHandler.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LThread.h"
#include "LTimerHandler.h"
#include "LWaveControlPreview.h"

#include <functional>
#include <string>

class LEfAdvancedPreviewDialog : public LDialog,
                                 public LSoundPlayerNotify,
                                 public LCoolButtonContainer,
                                 public LTimerHandler,
                                 public LInterWinMessageHandler {
public:
    using Player = LSoundPlayerTemplate<LSoundPlayerDevice>;
    // The source processed by the effect as it was when the processor was made.
    using Processor = std::function<LSoundSource(LSoundSource&)>;

    static constexpr int kIdWave = 10001;
    static constexpr int kIdPlay = 10002;
    static constexpr int kIdLineBottom = 10003;
    static constexpr int kIdLinePresets = 10005;
    static constexpr int kIdSavePreset = 10006;
    static constexpr int kIdDeletePreset = 10007;
    static constexpr int kWidth = 600;
    static constexpr int kReloadTimer = 1;
    static constexpr unsigned kReloadDelayMs = 500;
    static constexpr int kFewestLoopFrames = 8192;  // shorter sounds play once
    static constexpr unsigned char kStatusTooLong = 8;
    static constexpr unsigned char kStatusNoMemory = 9;
    static constexpr const char* kTooLongText =
        "The chosen settings cannot be used as they cause the audio to exceed the maximum length.";
    static constexpr const char* kTooLongCaption = "Maximum File Length Exceeded";
    static constexpr const char* kNoMemoryText =
        "Sorry, we don't have enough memory available to apply this effect to such a long length of audio. To use "
        "the effect, try working with a shorter length of audio or closing other programs which use a lot of memory.";
    static constexpr const char* kNoMemoryCaption = "Not Enough Memory";

    LEfAdvancedPreviewDialog(LSoundSource& playSource, LSoundSource& displaySource, Player& player,
                             const char* caption, bool fullReload);
    ~LEfAdvancedPreviewDialog() override;

    void ShowPreview(bool show) { bShowPreview = show; }
    // Modal over parent; true when the user pressed "Apply".
    bool Open(LWindow* parent);

    // After every change of the effect's settings.
    void EvParameterChanged();
    void EvUserPresetSelected();
    bool AddUserPreset();
    bool DeleteUserPresetInfo(const std::string& name);
    void LoadUserPresetNames();

    // The new position when a sound of oldLength frames now has newLength
    // (unchanged while no length was known).
    static int ScalePosition(int position, int oldLength, int newLength);
    // Processes source and, from kFewestLoopFrames frames on, loops it whole.
    // Status 8 and 9 are told to the user.
    LSoundSource OpenSourceLooped(LSoundSource& source);

    int GetPlaybackPosition() const { return iPosition; }
    int GetProcessedLength() const { return iLength; }
    bool IsPlaying() const { return rPlayer.IsRunning(); }
    bool IsPreviewThreadRunning() const { return mThread.IsRunning(); }
    const std::string& GetPresetName() const { return mPresetName; }
    LWaveControlPreview& GetWave() { return mWave; }
    LEffectUserPresets& GetPresetStore() { return mPresets; }
    // Stops the preview thread and waits for it (a derived dialog's destructor).
    void StopPreviewThreadAndWait() { mThread.StopThreadAndWait(); }
    // Restarts the preview thread now, as the reload timer does.
    void ReloadNow() { EvTimer(kReloadTimer); }

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void CmHelp() override;
    void EnableControls() override;
    void EvTimer(int id) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    void spntfTime(LSoundTime time, long value) override;
    void spntfStop(long value) override;

    void CmPlayPause();
    void CmSavePreset();
    void CmRemovePreset();

protected:
    virtual Processor MakeProcessor() = 0;
    // On the preview thread: the derived dialog's displays take the processed source.
    virtual void UpdatePreviewDisplays(LSoundSource& /*source*/, LProcessInterface& /*job*/) { }
    // Adds the effect's controls; returns the layout start (below them).
    virtual int InitPreviewDialog() = 0;
    virtual const char* GetEffectName() const { return ""; }
    virtual void SaveUserPreset() { }
    virtual void LoadUserPreset(const char* /*name*/) { }
    virtual int GetPresetPDL() const { return 0; }
    virtual int GetNonUserPresetCount() const { return 0; }
    // The source processed by the effect's present settings (main thread).
    LSoundSource OpenSource(LSoundSource& source) { return MakeProcessor()(source); }
    void SetPresetName(const std::string& name) { mPresetName = name; }

    LSoundSource mPlaySource;
    LSoundSource mDisplaySource;
    Player& rPlayer;

private:
    class PreviewThread : public LThread {
    public:
        explicit PreviewThread(LEfAdvancedPreviewDialog& owner) : LThread("Effect preview"), rOwner(owner) { }
        ~PreviewThread() override { StopThreadAndWait(); }

    protected:
        void ThreadFunction() override { rOwner.ReloadWave(*this); }

    private:
        LEfAdvancedPreviewDialog& rOwner;
    };

    void ReloadWave(LThread& thread);
    void StartPlayer(LSoundSource& looped);
    void SwapPlayingSource();
    void ShowPlaying(bool playing);
    void StopPreviewThread();

    std::string mCaption;
    std::string mPresetName;
    bool bShowPreview = true;
    bool bPresetsEnabled = true;
    bool bFullReload;
    bool bInitialised = false;
    bool bShownPlaying = false;
    bool bPlayerTaken = false;
    int iPosition = 0;
    int iLength = 0;
    LSoundPlayerNotify* pPreviousNotify = nullptr;
    long iPreviousNotifyValue = 0;
    LWaveControlPreview mWave;
    LEffectUserPresets mPresets { "" };
    Processor mThreadProcessor; // the copy the running preview thread uses
    PreviewThread mThread { *this };
};
