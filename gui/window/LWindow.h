#pragma once
// The base of every window, dialog and embedded pane: one GtkWindow whose root
// view is our own fixed-position container, controls addressed by integer
// ids, commands dispatched to the virtual Command, a modal run as a nested run
// of the shared loop, and the geometry services. Main thread only.
//
// A window is known to queued events only by its handle, a number that is
// never reused: a posted command or message whose window has gone is dropped.

#include "LControlFlags.h"
#include "LEditFlags.h"
#include "LWindowCommands.h"

#include "LdB.h"

#include <cstdint>
#include <functional>
#include <memory>

template <class C>
class LStringLongTemplate;

struct _GtkWidget;
class LInterWinMessageHandler;
class LListView;
class LListViewExtColumnHandler;
struct LVColDynamicGlobal;
struct LVExtCol;
class LBubbleTip;
class LSoundPlayDevice;
struct LKeyToCommandMap;

// One row of a tool list: a control id and its tip.
struct ToolListItem {
    int id;
    const char* text;
};

// A tip's hot area inside its control, pixels, right and bottom exclusive.
struct LToolRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Paint controls take the commands aimed at them: the controls install this;
// it returns whether control was one of theirs.
extern bool (*gPaintControlCommandHook)(void* control, int id);

using LWindowHandle = uint32_t;

// Kinds of window, numbered as the window groups they join.
enum class LWindowClass { MovableModal = 4, Floating = 5, Document = 6, Utility = 8 };

class LWindow {
public:
    LWindow();
    // A window still on screen is destroyed here without its virtual
    // tear-down, so no signal can reach the object afterwards.
    virtual ~LWindow();
    LWindow(const LWindow&) = delete;
    LWindow& operator=(const LWindow&) = delete;

    // The set-up and tear-down every concrete window overrides.
    virtual bool _Run();
    virtual void InitDialog() { }
    virtual void DestroyDialog() { }
    virtual bool CmOk() { return true; }
    virtual bool CmCancel() { return true; }
    // Opens the help page "index".
    virtual void CmHelp();
    virtual void EnableControls() { }
    virtual void Command(int /*id*/, int /*value*/) { }
    virtual void EvShow() { }
    virtual void EvHide() { }
    virtual void EvActivate() { }
    virtual void EvDeactivate() { }
    virtual void InitCommon() { }
    // Records the result (closing with 'ok  ' means OK) and, unless the window
    // floats, marks it closed and ends its modal run.
    virtual void Close(int id);
    virtual void Close();
    virtual bool IsWindowEnabled() const;
    virtual bool IsWindowVisible() const;
    virtual void ShowWindow(bool show);
    virtual void RedrawWindow();
    virtual void SetAppIcon(const char*) { }
    // The area controls are laid out in: the client area less the bars.
    virtual void _LayoutBase(int& x, int& y, int& width, int& height);
    virtual void EvAppActivate() { }
    virtual void EvAppDeactivate() { }
    // Bars that take height from the client area (none in the base).
    virtual int GetToolbarHeightPixels() const { return 0; }
    virtual int GetStatusbarHeightPixels() const { return 0; }

    // Creation. Each returns true when it made the window; on an object that
    // has its window already it shows that window and returns false.
    bool CreateModalWindow(int width, int height, bool resizable, bool closeBox);
    bool CreateNonResizableModalWindow(int width, int height) { return CreateModalWindow(width, height, false, true); }
    bool CreateResizableModalWindow(int width, int height) { return CreateModalWindow(width, height, true, true); }
    bool CreateResizableModelessWindow(int width, int height);
    bool CreateUtilityWindow(int width, int height);
    // A pane of the host window, parked off view until layout moves it.
    bool CreateEmbeddedWindow(LWindow& host, int id);
    void DestroyEmbeddedWindow();
    void DestroyCommon();

    // Modality and levels.
    void SetModal();
    void SetModeless();
    void SetFloating(bool all);
    bool IsModal() const { return modality != 0; }
    LWindowClass GetWindowClass() const { return windowClass; }
    bool IsWindowAlwaysOnTop() const { return alwaysOnTop; }
    void SetWindowAlwaysOnTop(bool on);
    void EnableWindow(bool enable);
    void SetWindowCloseButton(bool on);
    // Sheets do not exist here: alerts open as windows of their own.
    bool CanHostASheet() const { return false; }

    // Message boxes over this window (LAlert.cpp): a stop alert with the
    // caption (the product's name when not given) and "OK"; the warning has the caution icon.
    void PopupBoxError(const char* text, const char* caption) const;

    // The help page of this window by name ("index", ...), through the
    // opener the help services install (LHelpPageHook.h); nothing without one.
    void DisplayHelpPage(const char* page) const;
    // The maker's knowledge-base article of that number, the same way.
    void DisplayHelpArticle(int article) const;
    void PopupBoxWarning(const char* text, const char* caption) const;
    void PopupBoxError(const char* text) const;

    // Parents: the explicit one (SetParent), the host of a pane, or the
    // window this one was opened over (SetParentWindow).
    void SetParent(LWindow* parent);
    void SetParentWindow(LWindow* parent);
    LWindow* GetParent() const;

    // Captions: a copy is kept, cut on a character boundary to 259 bytes.
    static constexpr int kCaptionBytes = 260;
    void SetCaption(const char* caption);
    void GetCaption(char* buffer, unsigned long size) const;
    const char* GetCaptionCopy() const { return szCaption; }

    // Commands. SendCommand runs it before returning (EnableControls follows
    // when the window is visible); PostCommand queues it on the main loop;
    // RunCommand calls Command at once and nothing else.
    void SendCommand(int id);
    void PostCommand(int id);
    void RunCommand(int id);
    void SendParentCommand(int id);
    void PostParentCommand(int id);
    // A command for a painted control: its own handler takes it (in a
    // top-level window after which the window's controls are enabled as
    // for any command event). Without a control: SendCommand.
    void SendPaintControlCommand(int id, _GtkWidget* control);
    // A pop-up menu's choice: to control when given, else to the window;
    // then the top-level window's controls follow the change.
    void DeliverPopupMenuCommand(int id, _GtkWidget* control);
    // The whole delivery of a command event: this window's handler, then the
    // host of a pane, then the application. True when one of them took it.
    virtual bool DeliverCommand(LCommandRecord& record);
    // The window handler's row for command events; false: passed on.
    bool DispatchCommandEvent(LCommandRecord& record);
    bool HandleCommandEvent(LCommandRecord& record);
    // Runs a command under the crash marker.
    static void RunWithCrashMarker(int id, const std::function<void()>& run);

    // Messages (the receiver declares them through LInterWinMessageHandler).
    void SendInterWinMessage(int id, long a, long b);
    // ---- posted messages
    // True while a posted message is being handled: values that were
    // addresses may point at records their sender has freed since.
    static bool IsDeliveringPostedMessage();
    // ---- end of posted messages
    void PostInterWinMessage(int id, long a, long b);
    void SendParentInterWinMessage(int id, long a, long b);
    void PostParentInterWinMessage(int id, long a, long b);
    void SetInterWinMessageHandler(LInterWinMessageHandler* handler) { messageHandler = handler; }

    // Pumps. ClearEventQueue dispatches what waits (true when something was)
    // and refuses to run inside itself; IsToStop pumps the same way and says
    // whether the window is gone; ProcessWait waits ms while pumping (2 when
    // the time ran out, 1 when the window went).
    static bool ClearEventQueue();
    // The partial pumps: everything but mouse input (which waits, in order,
    // for the application loop), and drawing work only (no input at all).
    // True when something was dispatched.
    static bool ClearEventQueueSkipMouseEvents();
    static bool UpdateGUI();
    bool IsToStop();
    int ProcessWait(unsigned ms);

    // Geometry, screen pixels. Position and size are of the whole window with
    // its frame; the client size is the root view's.
    void GetWindowPosition(int& x, int& y) const;
    void GetWindowSize(int& width, int& height) const;
    void GetClientSize(int& width, int& height) const;
    void GetClientSizeMinusToolbarMinusStatusBar(int& width, int& height) const;
    // The height of the main window's menu bar above the root view (0 for
    // windows without one): the client area is the root view's.
    int MenuBarHeightPixels() const;
    int GetTitleBarHeightPixels() const;
    // x, y place the whole window; width and height are the client size.
    virtual void MoveWindowPixels(int x, int y, int width, int height);
    // Resizes the client area keeping the top-left corner; a window the user
    // cannot resize shrinks too.
    void SetClientSizePixels(int width, int height);
    void CenterDialog();
    void CenterToParent();
    void WindowSizeSettingsStore(const char* section) const;
    void WindowSizeSettingsRestore(const char* section, int defaultWidth, int defaultHeight, int minWidth,
                                   int minHeight, bool defaultMaximized);
    bool IsWindowMaximized() const;
    // Brings a minimised window back (it does not zoom it).
    void SizeWindowMaximize();
    // Asks the window manager to zoom the window to the screen's work area.
    void SizeWindowZoom();
    void SizeWindowMinimize();
    void SetMinimumClientSize(int width, int height);

    // The live window of a handle, or null once it has gone.
    static LWindow* FromHandle(LWindowHandle handle);
    LWindowHandle GetHandle() const { return handle; }
    bool HasWindow() const { return window != nullptr; }
    _GtkWidget* GetGtkWindow() const { return window; }
    _GtkWidget* GetRootView() const { return rootView; }

    // What the framework hands a command that no window took (the
    // application's handler, installed by the main window).
    using ApplicationCommandHandler = std::function<bool(LCommandRecord&)>;
    static void SetApplicationCommandHandler(ApplicationCommandHandler handler);
    // The modal windows running now, innermost last.
    static LWindow* FrontmostModalWindow();

    // Commands bound to events of a control, stored on it under a
    // four-character tag ('Rght', 'Ctsf', 'Ctlf', 'Edit', 'Scrh', ...); a
    // later binding replaces the earlier one, 0 unbinds. Nothing when the id
    // names no control. (LWindowBindings.cpp)
    void HandleControlEvent(uint32_t tag, int id, int command);
    // Runs the command bound to tag on control in the window that owns it.
    static bool CheckAndHandleControlEvent(uint32_t tag, _GtkWidget* control);
    // A right click (button 3, Super-click, the menu key) runs command; the
    // toolkit shows no menu of its own for the control.
    void HandleControlRightClick(int id, int command);
    void HandleControlFocusChange(int id, int command, bool lost);
    void _SetFocus(_GtkWidget* control);
    void SetFocusOnFirstControl();

    // Commands bound to the window's own events, stored on the root view
    // under their tags: 'WNDs' shown or brought back from the task bar,
    // 'WNDh' hidden or minimised, 'WNDa' activated, 'WNDd' deactivated,
    // 'WNDc' closed, 'WNDp' the modal run about to start its loop, 'APPa'
    // and 'APPd' the application activated and deactivated (it is active
    // while any of its windows has the focus). (LWindowBindings.cpp)
    static constexpr uint32_t kAppActivated = 1;
    static constexpr uint32_t kAppDeactivated = 2;
    // Makes the window hear application event kind (1 activated, 2
    // deactivated: EvAppActivate, EvAppDeactivate); binds command to tag when
    // it is above 0.
    void HandleAppEvent(uint32_t kind, uint32_t tag, int command);
    // Runs the command bound to tag under the crash marker; false when none.
    bool CheckAndHandleWindowEvent(uint32_t tag);

    // Close box and window-manager notifications (the GTK signal handlers).
    bool OnCloseBox();
    void OnShow();
    void OnHide();
    void OnActivate();
    void OnDeactivate();
    // The application became active or inactive (any of its windows has the
    // focus, or none has).
    void OnAppActivate();
    void OnAppDeactivate();

    bool bOpen = false;
    bool bResultOk = false;
    bool bClosed = false;
    bool bOwnsWindow = true;
    bool bShowing = false;
    char szCaption[kCaptionBytes] = "NO CAPTION";
    int iNextHiddenX = 100;

    // While menus or title-bar presses hold input, nothing blocks the loop
    // here, so the clearers only keep their counts.
    struct MenuEventQueueClearer {
        int openMenus = 0;
        void IncrementMenuCounter() { ++openMenus; }
        void DecrementMenuCounter() { if (--openMenus < 0) openMenus = 0; }
    } menuClearer;
    struct ClickEventQueueClearer {
        bool running = false;
        void Start() { running = true; }
        void Stop() { running = false; }
    } clickClearer;

    // ---- Controls (LWindowControls.cpp). Rectangles are pixels in root
    // coordinates for the adders, layout coordinates (below the toolbar) for
    // the geometry calls. An id that is not found makes setters do nothing
    // and getters return 0 or an empty text.
    static constexpr int kControlTextBytes = 260;
    _GtkWidget* FindControlHandle(_GtkWidget* view, int id) const;
    _GtkWidget* FindControl(int id) const { return FindControlHandle(rootView, id); }
    bool IsControlValid(int id) const;
    static LWindow* GetControlParent(_GtkWidget* control);
    _GtkWidget* _GetContainingControlHandle(int id) const;
    static int GetControlId(_GtkWidget* control);
    void _SetControlID(_GtkWidget* control, int id);

    void AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width, int height);
    void AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width);
    _GtkWidget* _AddStatic(int id, const char* text, int x, int y, int width, int height);
    _GtkWidget* AddStatic(int id, const char* text, int x, int y, int width, int height) { return _AddStatic(id, text, x, y, width, height); }
    _GtkWidget* AddStatic(int id, const char* text, int x, int y, int width);
    void AddStaticSmall(int id, const char* text, int x, int y, int width);
    void AddStaticBold(int id, const char* text, int x, int y, int width);
    void AddCheckBox(int id, const char* text, int x, int y, int width, int height);
    void AddRadioButton(int id, const char* text, int x, int y, int width, int height);
    void AddRadioButtonGroup(int id, const char* text, int x, int y, int width, int height);
    void AddGroup(int id, const char* text, const LGroupBoxFlags& flags, int x, int y, int width, int height);
    void AddHLine(int id, int x, int y, int width);
    void AddHorizontalLine(int id) { AddHLine(id, 0, 0, 0); }
    _GtkWidget* AddIcon(int id, int x, int y, int width, int height);
    _GtkWidget* AddBitmap(int id, int x, int y, int width, int height);
    _GtkWidget* _AddUserPane(int id, int x, int y, int width, int height);
    _GtkWidget* _AddPaintControl(int id, int x, int y, int width, int height, const LPaintControlFlags& flags);
    _GtkWidget* _AddProgressBar(int id, int x, int y, int width);
    static void _PBSetProgress(_GtkWidget* control, double fraction);
    _GtkWidget* _AddScrollView(bool horizontal, bool vertical, int x, int y, int width, int height);
    // Lists and trees are placeholders until their views take them over.
    void AddList(int id, int x, int y, int width, int height, const LListFlags& flags);
    void AddTreeView(int id, int x, int y, int width, int height, const LTreeFlags& flags);
    // Input fields and the arrows of up-down pairs (their field is id + 1).
    _GtkWidget* _AddEditText(int id, const char* text, int x, int y, int width, int height);
    _GtkWidget* _AddLittleArrows(int id, int x, int y, int width, int height);

    // ---- Pull-down lists (LWindowPullDown.cpp): a menu button owning its
    // menu. Item indexes skip separators; the control's value is the 1-based
    // menu position of the chosen item (separators counted), 0 for none.
    // Commands bound with HandleControlEvent: 'PDch' after the user chose an
    // item (the list's own id by default), 'PDbc' mouse down on an item,
    // 'PDdd' menu opening, 'PDdc' menu closed without a choice. Program
    // changes (adding, filling, PDLSetCurSel) run none of them.
    _GtkWidget* AddPullDownList(int id, int x, int y, int width, int height);
    void _PDLInit(_GtkWidget* control);
    int PDLAddString(int id, const char* text);
    void _PDLAddString(int id, const char* text, int& index);
    void PDLFill(int id, const char* const* texts);
    void PDLAddSeparator(int id, int index);
    void PDLDeleteItem(int id, int index);
    void PDLClear(int id);
    void PDLSetNumeric(int id);
    static int _PDLGetCount(_GtkWidget* control);
    int PDLGetCount(int id) const { return _PDLGetCount(FindControl(id)); }
    static int _PDLGetCurSel(_GtkWidget* control);
    int PDLGetCurSel(int id) const { return _PDLGetCurSel(FindControl(id)); }
    void PDLSetCurSel(int id, int index);
    void PDLSetCurSel(int id, const char* text);
    int PDLFindString(int id, const char* text) const;
    static void _PDLGetItemText(_GtkWidget* control, int index, char* text);
    char* PDLGetText(int id, int index, char* text) const;
    static char* _PDLGetText(_GtkWidget* control, char* text);
    int PDLGetInt(int id) const;
    void PDLFillSoundPlayDevice(int id, bool flag1 = false, bool flag2 = false, bool flag3 = false);
    void PDLSetSoundPlayDevice(int id, const LSoundPlayDevice& device);
    LSoundPlayDevice PDLGetSoundPlayDevice(int id, bool flag = false) const;
    // The control's value and maximum as the list keeps them.
    static int _PDLGetValue(_GtkWidget* control);
    static int _PDLGetMaximum(_GtkWidget* control);
    // ---- end of pull-down lists

    // ---- Track bars and up-down inputs (LWindowTrackBar.cpp). A track bar
    // is a horizontal GtkScale; 'Tbar' runs at every step of dragging, an
    // inverted bar reads and writes maximum minus value. An up-down input N
    // is the arrows N (value, range, increment) and the number input N + 1.
    _GtkWidget* AddHTrackBar(int id, const LTrackBarFlags& flags, int x, int y, int width, int minimum, int maximum);
    _GtkWidget* _AddHTrackBarNoAutoEmbed(const LTrackBarFlags& flags, int x, int y, int width, int minimum, int maximum);
    void TBInit(int id, int minimum, int maximum);
    void _TBInit(_GtkWidget* slider, int minimum, int maximum);
    static void _TBSetRange(_GtkWidget* slider, int minimum, int maximum);
    void _HandleTBChange(int id, int command, bool inverted);
    int TBGetPosition(int id) const;
    void TBSetPosition(int id, int position);
    // One step of dragging (what the slider's value change runs).
    static void TBChangeActionProc(_GtkWidget* slider);
    void _TBShowLiveToolTip(_GtkWidget* slider, bool setText);
    // The live tip last placed on slider: its text and left x in slider
    // coordinates; false when none was placed.
    static bool _TBGetLiveTip(_GtkWidget* slider, char* text, int& x);

    _GtkWidget* AddInputUpDown(int id, const LInputFlags& flags, int x, int y, int width);
    void UDInit(int id, int minimum, int maximum, int increment);
    void UDSetInt(int id, int value);
    int UDGetInt(int id) const;
    double UDGetDoubleUnclamped(int id) const;
    // One repeat of a held arrow: up adds the increment, down subtracts it.
    static void UDActionProc(_GtkWidget* arrows, bool up);
    // Arrows whose presses and repeats run action instead of stepping their
    // own value (null: the integer step again). The field keeps its own
    // handling: UDInit's typed-number reading is not installed.
    void UDInitWithAction(int id, int minimum, int maximum, int increment, std::function<void(bool up)> action);
    void MoveInputUpDownPixels(int id, int x, int y, int width) { MoveControlPixels(id, x, y, width, 0); }
    // Placeholder panes that the painted controls take over later: the dB
    // edit (a drawing area, LWindowDBEdit.cpp) and the edit slider are 25 px
    // high.
    _GtkWidget* AddDBEdit(int id, int x, int y, int width, bool flag = false);
    _GtkWidget* AddDBDisplay(int id, int x, int y, int width, int height);
    _GtkWidget* AddEditSlider(int id, int x, int y, int width);
    // ---- end of track bars and up-down inputs

    // ---- dB edits (LWindowDBEdit.cpp): DBEditInit makes the pane of
    // AddDBEdit the painted level control, reached through the hook the
    // controls install (LDBEditHook.h). An id without a dB edit does nothing,
    // and GetDBEdit gives 0 dB for it.
    void DBEditInit(int id);
    void SetDBEditRange(int id, LdB<signed char> minimum, LdB<signed char> maximum);
    void SetDBEdit(int id, LdB<signed char> level);
    LdB<signed char> GetDBEdit(int id) const;
    // ---- end of dB edits

    // ---- Command links (LWindowCommandLink.cpp): large painted choice
    // buttons (title, wrapped note) drawn by the controls layer through
    // LCommandLinkHooks.h; parked off view at 500 x 30 until layout moves
    // them. A click posts the control's id.
    _GtkWidget* AddCommandLink(int id, const char* title, const char* note);
    // 0 x 0 when control id has no button.
    void MeasureCommandLinkButtonSizePixels(int id, int& width, int& height) const;
    // Makes control the window's default: Return runs its command, also
    // when it is not a push button (a command link).
    void _SetButtonStyleOk(_GtkWidget* control);
    static bool _IsDefaultButton(_GtkWidget* control);
    // Where the next control laid out later is parked: 510 px right of the
    // previous one, at y -300.
    void _NextParkingPosition(int& x, int& y);
    // ---- end of command links


    // Buttons and the standard row.
    void AddButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height);
    void AddButton(int id, const char* title, bool icon, int x, int y, int width, int height);
    _GtkWidget* _AddButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height);
    _GtkWidget* _AddBevelButton(int id, const char* title, const LButtonFlags& flags, int x, int y, int width, int height);
    void AddHelpButton(int x, int y);
    void AddCustomOkButton(int id, const char* title, int x, int y, int width);
    void AddOkButton(int x, int y, int width) { AddCustomOkButton(kIdOk, "OK", x, y, width); }
    void AddOkButton(const char* title, int x, int y, int width) { AddCustomOkButton(kIdOk, title, x, y, width); }
    void AddCancelButton(const char* title, int x, int y, int width);
    void AddCancelButton(int x, int y, int width) { AddCancelButton("Cancel", x, y, width); }
    void AddSpecialButton(int id, const char* title, int x, int y, int width);
    void AddOkCancelHelp(int x, int y, int right);
    void AddOkCancel(const char* okTitle);
    void SetButtonText(int id, const char* title);
    void ButtonInit(int id);
    static int MeasureButtonWidthPixels(const char* text);
    int MeasureButtonWidthPixels(int id) const;
    int MeasureOkButtonWidthPixels() const;
    int MeasureCancelButtonWidthPixels() const;
    // A button's width for a title of textWidth pixels.
    static int ButtonWidthForTextPixels(int textWidth, bool atLeastStandard);
    void LayoutOkCancelHelp(int x, int y, int width, int height);
    void LayoutOkCancelHelpSpecial(int id, int x, int y, int width, int height);
    // Return and Escape: the default and cancel buttons, parked ones too.
    bool PressDefaultOrCancel(bool cancel);

    // Geometry, visibility, redraw.
    int LayoutToolbarHeightPixels() const { return bOwnsWindow ? GetToolbarHeightPixels() : 0; }
    void _GetControlRootPosition(_GtkWidget* control, int& x, int& y) const;
    void _GetControlGeometryPixels(_GtkWidget* control, int& x, int& y, int& width, int& height) const;
    void GetControlPixels(int id, int& x, int& y, int& width, int& height) const;
    int GetControlWidthPixels(int id) const;
    int GetControlHeightPixels(int id) const;
    void _MoveControlPixels(_GtkWidget* control, int x, int y, int width, int height);
    void MoveControlPixels(int id, int x, int y, int width, int height);
    void MoveControlRelPixels(int id, int dx, int dy);
    void SetControlHeightPixels(int id, int height);
    void GetControlAbsoluteScreenPositionPixels(int id, int& x, int& y) const;
    void ShowControl(int id, bool show);
    void ShowControlRange(int first, int last, bool show);
    bool IsControlShown(int id) const;
    // ---- control enabling (LWindowEnable.cpp): a disabled control is greyed
    // and takes no input; an id that names no control does nothing.
    void EnableControl(int id, bool enable);
    bool IsControlEnabled(int id) const;
    // ---- end of control enabling
    static void _RedrawControl(_GtkWidget* control);

    // Texts, values, styles, measurement.
    void GetText(int id, char* buffer, unsigned long size) const;
    void GetStaticText(int id, char* buffer, unsigned long size) const { GetText(id, buffer, size); }
    void SetStaticText(int id, const char* text);
    void SetText(int id, const char* text);
    void SetCheck(int id, bool on);
    void SetRadioCheck(int id, bool on) { SetCheck(id, on); }
    bool GetCheck(int id) const;
    bool GetRadioCheck(int id) const { return GetCheck(id); }
    // The raw value: 0 off, 1 on, 2 mixed for check boxes.
    void SetControlValue(int id, int value);
    int GetControlValue(int id) const;
    void SetStaticTextColor(int id, uint16_t red, uint16_t green, uint16_t blue);
    void SetStaticTextBackgroundColor(int id, uint16_t red, uint16_t green, uint16_t blue);
    void SetStaticTextSize(int id, int size);
    // Colour channels are given 0..1 and kept x 65025.
    void SetControlFontStyle(int id, const char* family, int size, bool bold, bool italic, bool underline,
                             bool hasColour, float red, float green, float blue);
    bool GetControlFontStyle(int id, LControlFontStyle& style) const;
    // Icons and pictures: a PNG or other image file the toolkit reads.
    bool SetControlImageFile(int id, const char* path);
    int MeasureTextWidth(int id, const char* text) const;
    int MeasureTextHeight(int id, const char* text, int width) const;
    int MeasureTextWidth(int id) const;
    int MeasureTextHeight(int id, int width) const;
    static int MeasureStaticTextWidthPixels(const char* text);
    static int MeasureStaticTextHeightPixels(const char* text, int width);

    // ---- Tree views by control id (LWindowTreeView.cpp). Items are 1-based;
    // 0 is no item, and as a parent the top level. An id that names no tree
    // does nothing and returns 0 or an empty text.
    void TVInit(int id);
    void TVDestroy(int) { }
    void TVSetEditable(int id, bool editable);
    void TVSetImages(int id, const int* iconIds);
    int TVAddItem(int id, const char* text, int icon, uint32_t userData, int flag, int parent);
    int TVGetSel(int id) const;
    void TVSelectItem(int id, int item);
    uint32_t TVGetUserData(int id, int item) const;
    int TVGetParent(int id, int item) const;
    int TVGetFirstChild(int id, int item) const;
    char* TVGetText(int id, int item, char* buffer) const;

    // ---- Tab controls by control id (LWindowTabs.cpp), a notebook whose
    // pages are only tabs. Positions are 0-based; an insert before 0 puts the
    // tab first, past the end appends; a remove past the end takes the last
    // tab. A tab change runs the 'TABc' command before and 'TABs' after it,
    // except while the program itself inserts, removes or clears tabs.
    _GtkWidget* AddTabControl(int id, int x, int y, int width, int height, const LTabControlFlags& flags);
    _GtkWidget* AddTabControl(int id, int x, int y, int width, int height)
    {
        return AddTabControl(id, x, y, width, height, LTabControlFlags {});
    }
    void TABInit(int id);
    void TABInit(int id, const char* const* captions);
    int TABGetCount(int id) const;
    void TABInsertTab(int id, const char* caption, int position);
    void TABRemoveTab(int id, int position);
    void TABClear(int id);
    int TABGetCurSel(int id) const;
    void TABSetCurSel(int id, int position);
    char* TABGetText(int id, int position, char* buffer) const;
    void HandleTABSelChange(int id, int command);
    // 1-based positions.
    static void _TABInsertTab(_GtkWidget* control, const char* caption, int position);
    static void _TABRemoveTab(_GtkWidget* control, int position);
    static bool bIsChangingTabControl;

    // ---- List views by control id (LWindowListView.cpp). An id that names
    // no list view does nothing and returns -1 for a row index (0 from
    // LVHitTest), 0 or false, or an empty text. Rows are row indices (0-based
    // in the list's order), columns 0-11. Selection changes made here notify
    // like the user's ('LVsc'); checks, texts, images and item data do not.
    void LVInit(int id, const LVColDynamicGlobal* table, const char* section);
    void LVInit(int id, const LVColDynamicGlobal* table, const char* section, LListViewExtColumnHandler* handler,
                const LVExtCol* extColumns, bool flag);
    void LVDestroy(int id, const char* section);
    void LVDestroy(int) { }
    void LVSetStyleCheck(int id);
    void LVSetStyleDefaultText(int id, const char* text);
    void LVShowColumn(int id, int column, bool show);
    void LVAdjustColumns(int id, const LVColDynamicGlobal* table);
    void LVMovePixels(int id, const LVColDynamicGlobal* table, int x, int y, int width, int height);
    void LVMovePixels(int id, const LVColDynamicGlobal* table, int x, int y, int width, int height, const char* section);
    int LVAddString(int id, const char* text);
    int LVAddString(int id, const char* text, int image, uint32_t itemData);
    // Column 0, then columns 1, 2, ... from the further texts up to a null
    // (texts past column 11 are ignored).
    int LVAddRow(int id, const char* text, ...);
    void LVClear(int id);
    int LVGetCount(int id) const;
    void LVSetColumnString(int id, int row, int column, const char* text);
    char* LVGetColumnString(int id, int row, int column, char* buffer) const;
    void LVGetColumnString(int id, int row, int column, LStringLongTemplate<char>& text) const;
    void LVSetImage(int id, int row, int image);
    void LVSetItemData(int id, int row, uint32_t value);
    uint32_t LVGetItemData(int id, int row) const;
    void LVSetCheck(int id, int row, bool on);
    bool LVGetCheck(int id, int row) const;
    int LVGetCurSel(int id) const;
    int LVGetFirstSel(int id) const { return LVGetCurSel(id); }
    int LVGetSelCount(int id) const;
    bool LVGetSel(int id, int row) const;
    void LVSetCurSel(int id, int row);
    void LVSetSel(int id, int row, bool select);
    bool LVSetSel(int id, const char* text);
    void LVSelectAll(int id);
    int LVFindColumnString(int id, int column, const char* text) const;
    int LVFindItemData(int id, uint32_t value) const;
    // The row under a point in the control's own pixels.
    int LVHitTest(int id, int x, int y) const;
    void LVEnsureVisible(int id, int row);
    void LVScrollUp(int id);
    void LVScrollDown(int id);
    void LVSuspendRedraw(int id);
    void LVResumeRedraw(int id);

    // Walks row indices upward from 0.
    class LVIterator {
    public:
        LVIterator(const LWindow& window, int id);
        virtual ~LVIterator() = default;
        virtual void Next() { ++iIndex; }
        virtual void Previous() { --iIndex; }
        bool IsValid() const;
        LListView* pListView = nullptr;
        int iIndex = 0;
    };
    // Stands on the first selected row; Next moves to the next selected one.
    class LVSelectedIterator : public LVIterator {
    public:
        LVSelectedIterator(const LWindow& window, int id);
        void Next() override;
    };
    // ---- The bubble tip (LWindowBubbleTip.cpp). Every window reaches the tip
    // of the top-level window it lives in, so at most one shows per window.
    // While a pop-up menu is open no tip shows; the menu's pick is stored.
    static bool bIsUsingPopupMenu;
    static int idPopupMenuItemSelected;
    LBubbleTip& GetBubbleTip();
    // Beside control when x or y is negative, else at the screen point.
    void BubbleTipRun(_GtkWidget* control, const char* text, int x, int y, int flag, const char* title = nullptr);
    void _BubbleTipRun(_GtkWidget* control, const char* text, int x, int y, const char* title = nullptr);
    void BubbleTipHide();
    void _BubbleTipHideAndClearFocus();
    bool BubbleTipHasActiveBubble();
    void BubbleTipSetText(const char* text);
    void BubbleTipMove(int x, int y);

    // ---- Tool tips (LToolTips.cpp). The text gains " (key)" from the first
    // entry of keys whose command is the control's id; a paint control or a
    // list under the pointer shows it in the bubble tip 17 px below the
    // pointer instead. rect limits the hot area inside the control.
    static constexpr int kToolTipBelowPointerPixels = 17;
    void AddTool(_GtkWidget* control, const char* text, const LToolRect* rect, const LKeyToCommandMap* keys,
                 int keyCount);
    void UpdateTool(_GtkWidget* control, const char* text, const LToolRect* rect, const LKeyToCommandMap* keys,
                    int keyCount)
    {
        AddTool(control, text, rect, keys, keyCount);
    }
    int AddTools(const ToolListItem* items, int count, const LKeyToCommandMap* keys, int keyCount);
    void RemoveTool(_GtkWidget* control);
    // Shows the control's tip now; false when it has none.
    bool ShowTool(_GtkWidget* control);
    void UpdateToolRect(_GtkWidget* control, const LToolRect& rect);
    // The tip text a control shows now (empty when none).
    static const char* GetToolText(_GtkWidget* control);
    // Focuses control id and points the bubble tip at it with the message.
    void PopupControlDataInvalid(int id, const char* message, const char* title = nullptr);

    // ---- Hyperlinks (LHyperLink.cpp): static texts drawn as links that
    // open their target in the browser, or without one run their id.
    static constexpr int kLinkHeightPixels = 16;
    _GtkWidget* AddHyperLinkWithStyle(int id, const char* text, const char* target, int alignment, int x, int y,
                                      int width, int height);
    _GtkWidget* AddHyperLinkWithStyle(int id, const char* text, const char* ignored, int alignment, int x, int y,
                                      int width);
    _GtkWidget* AddHyperLink(int id, const char* text, int x, int y, int width);
    _GtkWidget* AddHyperLink(int id, const char* text, const char* target, int x, int y, int width);
    void HLInit(int id, const char* target);
    void _HLInit(_GtkWidget* control, const char* target);
    void _HLUpdateLink(_GtkWidget* control, const char* target);
    // The stored target of a link (empty when none).
    static const char* HLGetTarget(_GtkWidget* control);

    // ---- Text inputs and edits (LWindowEdit.cpp, LWindowRichEdit.cpp).
    // Typed changes are judged whole by the control's filter and its maximum
    // length in bytes ('Edim'); the program's own texts pass unjudged.
    // Cut, Copy and Paste go through LClipboard; text views keep an undo
    // history of their own.
    _GtkWidget* _AddInput(int id, const LInputFlags& flags, int x, int y, int width);
    _GtkWidget* _AddEdit(int id, const LEditFlags& flags, int x, int y, int width, int height);
    void AddEditReadOnly(int id, int x, int y, int width, int height);
    template <class Flags>
    void _InputOrEditInit(int id, const Flags& flags);
    void EnableEditControlFilter(int id, LEditFilter filter, bool enable);
    // The command run when a typed change is refused for its length.
    void SetEditTooLongCommand(int command);
    void TextPromptSet(int id, const char* text);
    bool IsEditControlFocus() const;
    // The text (cut on a character to 259 bytes) without leading and
    // trailing spaces.
    void GetTextAndTrim(int id, char* buffer260);
    static void _InputOrEditGetText(_GtkWidget* control, LStringLongTemplate<char>& text);
    // Start and end are character offsets.
    static void _InputOrEditGetTextSelected(_GtkWidget* control, LStringLongTemplate<char>& text,
                                            LStringLongTemplate<char>& selected, int& start, int& end);
    static void _InputOrEditSetTextFromApplication(_GtkWidget* control, const char* text);
    void SetTextReadOnly(int id, bool readOnly);
    void SetTextSelectionAll(int id);
    void EditSetAlignmentX(int id, LAlignmentX alignment);
    // The Cut/Copy/Paste menu at the pointer; true when the text changed.
    bool _DisplayInputOrSimpleTextContextMenu(int id);
    // 'cut ', 'copy', 'past', 'sall', 'undo', 'redo' on the focused text
    // control; false when the focus is on none.
    bool EditCommandToFocus(int command);
    static bool _HandleEditNumbersOnly(LWindow& window, const char* candidate);
    static bool _HandleEditUpperCaseOnly(LWindow& window, const char* candidate);
    static bool _HandleEditLowerCaseOnly(LWindow& window, const char* candidate);
    // Rich edits: the style bits are 1 bold, 2 italic, 4 underline.
    static constexpr int kStyleBold = 1;
    static constexpr int kStyleItalic = 2;
    static constexpr int kStyleUnderline = 4;
    static void _RichEditSetSelectionStyle(_GtkWidget* control, int styleBit, bool on);
    // The style of the character at offset.
    static int RichEditGetStyleAt(_GtkWidget* control, int offset);
    // The style the next typed character gets: taken from the neighbouring
    // character when the caret moves, set by the style keys at a bare caret.
    static int RichEditGetTypingStyle(_GtkWidget* control);
    // Puts control at the root rectangle, embedded as the adders do, with its
    // id and kind (a four-character code).
    bool _PlaceControl(_GtkWidget* control, int id, int kind, int x, int y, int width, int height);

protected:
    // Makes view (already placed inside host) this window's root view.
    void AdoptEmbeddedView(LWindow& host, _GtkWidget* view);
    LWindow* TopLevelWindow();
    bool CreateToplevel(int width, int height, LWindowClass cls, bool resizable, bool closeBox);
    void RunModalLoop();
    void EndModalLoop();
    void ConstrainToWorkArea();

    _GtkWidget* window = nullptr;
    _GtkWidget* rootView = nullptr;
    LWindowClass windowClass = LWindowClass::Document;
    int modality = 0;
    bool alwaysOnTop = false;

private:
    friend struct LWindowWidgetGone;
    void ConnectSignals();
    void RegisterForQueuedEvents();

    LWindowHandle handle = 0;
    LWindowHandle parentHandle = 0;   // 'Papt': set by SetParent
    LWindowHandle openedOverHandle = 0; // 'Pare': the window this one was opened over
    LWindowHandle hostHandle = 0;      // an embedded pane's host
    LInterWinMessageHandler* messageHandler = nullptr;
    std::unique_ptr<LBubbleTip> bubbleTip;
    uint32_t appEventKinds = 0; // bit per application event kind heard
    bool inModalLoop = false;
    bool endModalLoop = false;
};
