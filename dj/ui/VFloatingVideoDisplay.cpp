#include "VFloatingVideoDisplay.h"

#include "LControlFlags.h"
#include "LProgressDialog.h"
#include "LWindowFullscreen.h"
#include "VVideoLoading.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kOffscreen = -3000;

} // namespace

VFloatingVideoDisplay::VFloatingVideoDisplay()
{
    mPlayer.SetNotify(this, 0);
}

VFloatingVideoDisplay::~VFloatingVideoDisplay()
{
    mPlayer.Stop();
    CloseFloatingWindow();
}

void VFloatingVideoDisplay::OpenDisplay(LWindow* parent)
{
    Open(parent, kSection, kCloseCommand);
    mIdle.Update();
}

void VFloatingVideoDisplay::InitDialog()
{
    VFloatingWindow::InitDialog();
    SetCaption("Video Display");
    // The audience sees the picture only: no product line under it, in a
    // window or full screen.
    StatusBarShow(false);
    // The picture's place: the render control takes it over when a video
    // opens.
    _AddPaintControl(kIdVideo, 0, kOffscreen, 16, 16, LPaintControlFlags { 1, 0, 0 });
    // Apart while parked: a control added over another would go inside it.
    _AddPaintControl(kIdIdle, 100, kOffscreen, 16, 16, LPaintControlFlags { 1, 0, 0 });
    mIdle.Init(*this, kIdIdle);
    ShowVideoControl(false);
    HandleInterWinMessage(*this, VVideoSink::kMessageToggleFullscreen);
    HandleInterWinMessage(*this, 2);
}

void VFloatingVideoDisplay::DestroyDialog()
{
    if (bFullscreen) {
        LWindowSetFullscreen(*this, false);
        bFullscreen = false;
    }
    mPlayer.Stop();
    InterWinMessageHandlerDestroy();
    mIdle.DestroyPaintControl();
    VFloatingWindow::DestroyDialog();
}

bool VFloatingVideoDisplay::CmCancel()
{
    CmStop();
    return VFloatingWindow::CmCancel();
}

bool VFloatingVideoDisplay::EvKeyDown(LKey key)
{
    if (bFullscreen && key.KeyCode() == LKey::kKeyEscape) {
        CmStopFullscreen();
        return true;
    }
    return VFloatingWindow::EvKeyDown(key);
}

void VFloatingVideoDisplay::ShowVideoControl(bool video)
{
    if (!HasWindow())
        return;
    ShowControl(kIdVideo, video);
    ShowControl(kIdIdle, !video);
    bIdleShown = !video;
    if (!video)
        mIdle.Update();
}

void VFloatingVideoDisplay::LayoutControls(int, int)
{
    int width = 0, height = 0;
    GetClientSizeMinusToolbarMinusStatusBar(width, height);
    MoveControlPixels(kIdVideo, 0, 0, width, height);
    MoveControlPixels(kIdIdle, 0, 0, width, height);
    LPaintBackground::UpdateIfResized();
}

bool VFloatingVideoDisplay::OpenVideo(const char* path, int id, int length)
{
    // The source keeps its own size: the render control fits the picture to
    // itself, so full screen stays sharp.
    VLoadVideoSource record;
    std::snprintf(record.path, sizeof record.path, "%s", path);
    record.buildIndex = false;
    record.window = this;
    LProcessDialog<VLoadVideoSource> dialog("Loading Video", record);
    dialog.Open(this);
    if (dialog.result != kProcessDone)
        return false;
    TakeSource(record.source, path, id, length);
    return true;
}

void VFloatingVideoDisplay::TakeSource(const LVideoSource& source, const char* path, int id, int length)
{
    CmStop();
    std::snprintf(szPath, sizeof szPath, "%s", path);
    iCurrentVideoId = id;
    iLength = length;
    bEndOfStream = false;
    mPlayer.SetSource(source, length);
    if (HasWindow())
        mPlayer.OpenSink(*this, *this, kIdVideo, source->GetFormat());
}

void VFloatingVideoDisplay::CmPlay()
{
    if (!mPlayer.HasSource() || mPlayer.GetState() == VVideoPlayer::kPlaying)
        return;
    ShowVideoControl(true);
    // The end may be here before its report: a stopped player whose source
    // is at its end plays again from the start too.
    mPlayer.JoinEndedThread();
    const bool atEnd = mPlayer.GetState() == VVideoPlayer::kStopped && mPlayer.GetSource()->IsEnd();
    if (bEndOfStream || atEnd) {
        bEndOfStream = true;
        // Played again from the start once the rewind has been shown.
        mPlayer.CmSeek(0);
        return;
    }
    mPlayer.Resume();
}

void VFloatingVideoDisplay::CmPause()
{
    mPlayer.Pause();
}

void VFloatingVideoDisplay::CmStop()
{
    mPlayer.Stop();
    szPath[0] = 0;
    iCurrentVideoId = -1;
    iLength = 0;
    bEndOfStream = false;
    ShowVideoControl(false);
}

uint32_t VFloatingVideoDisplay::PercentOf(int positionMs, int lengthMs)
{
    if (lengthMs <= 0)
        return 0;
    const double percent = std::trunc(double(positionMs) / double(lengthMs) * 100.0);
    if (percent <= 0)
        return 0;
    return percent >= 4294967295.0 ? 4294967295u : uint32_t(percent);
}

int VFloatingVideoDisplay::SeekTarget(unsigned percent, int lengthMs)
{
    return int(double(percent) * 0.01 * double(lengthMs));
}

void VFloatingVideoDisplay::CmSeek(unsigned percent)
{
    if (!mPlayer.HasSource())
        return;
    bEndOfStream = false;
    mPlayer.CmSeek(SeekTarget(percent, iLength));
}

void VFloatingVideoDisplay::ToggleFullscreen()
{
    if (bFullscreen)
        CmStopFullscreen();
    else
        CmStartFullscreen();
}

void VFloatingVideoDisplay::CmStartFullscreen()
{
    if (!HasWindow() || !IsWindowVisible())
        OpenDisplay(GetParent());
    LWindowSetFullscreen(*this, true);
    bFullscreen = true;
    SendParentCommand(kCommandFullscreenChanged);
}

void VFloatingVideoDisplay::CmStopFullscreen()
{
    LWindowSetFullscreen(*this, false);
    ShowWindow(true);
    bFullscreen = false;
    SendParentCommand(kCommandFullscreenChanged);
}

void VFloatingVideoDisplay::EvInterWinMessage(int id, long, long)
{
    if (id == VVideoSink::kMessageToggleFullscreen)
        ToggleFullscreen();
    else if (id == 2 && mPlayer.HasSource())
        mPlayer.CmSeek(mPlayer.GetLastPosition());
}

void VFloatingVideoDisplay::vpntfTime(int positionMs, int)
{
    if (HasWindow())
        PostParentInterWinMessage(kMessagePosition, long(PercentOf(positionMs, iLength)), 0);
}

void VFloatingVideoDisplay::vpntfEndOfStream(int)
{
    // The report comes through the main loop: when Play was pressed after the
    // end and before it arrived, the player runs again and the end is past.
    if (mPlayer.GetState() != VVideoPlayer::kStopped)
        return;
    bEndOfStream = true;
    if (HasWindow())
        PostParentInterWinMessage(kMessageEnd, 0, 0);
}

void VFloatingVideoDisplay::vpntfSeekFinished()
{
    if (!bEndOfStream)
        return;
    bEndOfStream = false;
    mPlayer.Resume();
}

void VFloatingVideoDisplay::EvControlCreate(const LVideoDisplaySinkCallbackInterWins& ids, const LVideoFormat& format)
{
    if (HasWindow())
        ControlCreate(*this, kIdVideo, ids, format);
}
