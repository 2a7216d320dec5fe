#pragma once
// A scrolled view around one content view: it keeps the content size and the
// scroll origin itself, clamps every request to [0, content - page], runs the
// commands bound to 'Scrh' and 'Scrv' on the content view when the origin
// moves, and scrolls a line of 20 pixels per step. With wheel scrolling off,
// wheel events over the content go to the window's mouse handlers only.
// Main thread only.

class LWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAdjustment GtkAdjustment;

class LScrollView {
public:
    static constexpr int kLineSizePixels = 20;

    LScrollView() = default;
    virtual ~LScrollView();
    LScrollView(const LScrollView&) = delete;
    LScrollView& operator=(const LScrollView&) = delete;

    // Moves the content to the scroll origin (the scrolled view follows the
    // origin by itself; derived views add their own steps).
    virtual void UpdateScroll() { }

    // Creates the scroll view with control id; for id 0 or less a content
    // view of its own, else the caller embeds one (EmbedSubControl).
    bool Init(LWindow& window, int id);
    // Makes control contentId of the window the content, in its place.
    bool EmbedSubControl(int contentId);
    void Destroy();
    void MoveScrollViewPixels(int x, int y, int width, int height);

    int GetPageWidthPixels() const;
    int GetPageHeightPixels() const;
    void SetContentSize(int width, int height);
    // As a scroll bar moves it: clamped, commands run on a change, redrawn.
    void ScrollToPixels(int x, int y);
    // Moves without running the scroll commands.
    void SetScrollPosition(int x, int y);
    // Tells the scroll bars what changed.
    void Update();

    // The origin a request gives: 0 up to content - page.
    static int ClampOrigin(int requested, int content, int page);
    // The view wheel events are judged by (the scrolled window).
    GtkWidget* GetScrollView() const { return pScrollView; }
    GtkWidget* GetContentView() const { return pContentView; }
    // Serves a scroll-to request of the scroll bars or of the program.
    void OnScrollTo(double x, double y);
    // A scroll bar moved: scrolls to its adjustments' values.
    void OnAdjustmentValueChanged();

    LWindow* pScrollWindow = nullptr;
    int iScrollX = 0, iScrollY = 0;
    int iContentWidth = 0, iContentHeight = 0;
    bool bVerticalScroll = true, bHorizontalScroll = true;
    bool bWheelScrolling = true;

protected:
    void ConfigureAdjustments();
    void GetPageSize(int& width, int& height) const;

    GtkWidget* pScrollView = nullptr;
    GtkWidget* pContentView = nullptr;
    // Held from Init: a window destroyed first takes its scrolled window's
    // adjustments away with it.
    GtkAdjustment* pHAdjustment = nullptr;
    GtkAdjustment* pVAdjustment = nullptr;
    bool bSettingAdjustments = false;
};
