#pragma once
// The large waveform of a deck panel: a few seconds of the track around the
// play position with the play head in the middle (pinned to the left near
// the start), beat ticks and grid, cue markers with numbered labels and the
// active loop. Dragging the waveform scratches (after two moves of grace, so
// that a click stays a click), dragging a cue marker moves the cue.
//
// Positions are deck samples (44,100 per second of output); one pixel column
// shows samples-per-pixel of them.

#include "DJWaveWindow.h"
#include "LGraphicsPath.h"
#include "LGuiImage.h"
#include "LPaintCache.h"
#include "LSoundTime.h"

#include <string>
#include <vector>

class DJWaveDetailed : public DJWaveWindow {
public:
    static constexpr int kTopStrip = 7;       // rows carrying ticks and cue triangles
    static constexpr int kLabelWidth = 20;    // cue label box
    static constexpr int kLabelHeight = 14;
    static constexpr int kMoveThreshold = 2;  // moves a press may make and stay a click
    static constexpr int kScratchCursor = 376;
    static constexpr int kWaveCursor = 377;
    static constexpr int kEmptyPicture = 374;
    static constexpr int kEmptyPictureCompact = 375;

    DJWaveDetailed();
    ~DJWaveDetailed() override;

    // DJWaveWindow
    void EvSize() override;
    // On screen the drawing is kept in a picture that a move of the play
    // position scrolls; only the columns that changed are painted again.
    void Paint(LPaintContext& context) override;
    // The whole drawing (or the context's area of it), painted afresh.
    void Prepaint(LPaintContext& context) override;
    // From the picture the whole view is copied over what lay beneath.
    bool IsOpaque() const override;
    // A panel's waveform fills the area painted first (or copies its kept,
    // opaque picture).
    bool CoversItself() const override { return pDeck != nullptr; }
    void EvPitchChange() override;
    void CloseSource() override;
    void CalculateSamplesPerPixel() override;
    bool IsPreview() const override { return false; }
    int MapSampleToPixel(int sample) const override;

    bool Load(const char* path);

    // Positioning
    void SetFrame(int sample);
    void SetFrame(const LSoundTime& time);
    void ScratchWave(int sample);

    // Loop band and beats
    void SetBeatLoop(int start, int length);
    void RemoveLoop();
    void RemoveBeatLoop() { RemoveLoop(); }
    void UpdateBPM();
    void FillBeatArray();
    void SetLoadProgress(int percent);
    int GetLoadProgress() const { return loadProgress; }
    // Reads the settings the painting follows ("ShowBeatGrid").
    void ReadSettings();

    // Mouse
    void EvLButtonDown(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvMButtonDown(int x, int y) { EvLButtonDown(x, y); }
    void EvMButtonUp(int x, int y) { EvLButtonUp(x, y); }
    void EvMouseIn() override;
    void EvMouseOut() override;
    bool IsCursorOverCuePoint(int x, int y, unsigned long cue) const;
    int GetNewMarkerPosition(int x) const;
    void Scratch(int x);

    const std::vector<unsigned char>& GetBeatMarks() const { return beatMarks; }
    bool AreBeatMarksValid() const { return beatMarksValid; }
    bool IsScratching() const { return bCapture; }
    bool IsCueDragging() const { return cueDrag; }
    // The columns the last draw on screen painted again ({0, width} when all).
    const std::vector<LPaintCache::Span>& GetRepaintedColumns() const { return repainted; }
    // The next paint works the columns' beat colours out afresh.
    void ForgetRunColours()
    {
        for (RunColours& run : runColours)
            run.count = -1;
    }
    int GetLoopStart() const { return loopStart; }
    int GetLoopLength() const { return loopLength; }

    // Written by the deck panel.
    bool bEndWarning = false;
    bool bCompactLayout = false;

private:
    using Point = LPointTemplate<int>;

    // The column of the deck's track end and of a cue's stored fraction.
    int TrackEndColumn() const;
    int CueColumn(unsigned long cue) const;
    double TrackDeckLength() const; // n / p of the deck's own track
    bool DeckHasTrack() const;
    // A run of the waveform's columns [first, first + count): column x is a
    // line from cy - b / 2 to cy + b / 2 + 1, b the peak at viewStart + x.
    struct Columns {
        const DJWavePeaks* peaks = nullptr;
        int viewStart = 0, cy = 0, first = 0, count = 0;
        void Line(int x, Point& top, Point& bottom) const;
    };
    void DrawWaveForm(LPaintContext& context, const Columns& run, LGuiColor start, LGuiColor end);
    // The pen colour of each column of a run. The beat colour runs on from
    // the run's first column, so it is worked out once for all the areas a
    // paint draws (one per span of the picture), not once per area.
    struct RunColours {
        int first = 0, count = -1, viewStart = 0, firstRunning = -1;
        double beatPosition = 0, step = 0;
        LGuiColor start, end, initial;
        bool marksValid = false;
        unsigned beatVersion = 0;
        std::vector<LGuiColor> pens;
        bool Matches(const RunColours& other) const;
    };
    const std::vector<LGuiColor>& PenColours(const RunColours& key);
    void StrokeColumns(LPaintContext& context, const LGuiPen& pen, const Columns& run);
    // The ends of the columns a paint strokes together, kept between paints.
    std::vector<Point> lineEnds;
    void DrawTextBox(LPaintContext& context, const char* text, int top);
    void SetCursorForPosition(int x, int y);

    // What the drawing shows besides the view's position: a change of any
    // of it paints the whole picture again.
    struct CacheKey {
        int width = 0, height = 0;
        double samplesPerPixel = 0;
        const void* peaks = nullptr;
        int peaksLength = 0;
        bool warning = false, listDragOver = false, autoPlay = false, master = false, showBeatGrid = false;
        int loopStart = 0, loopLength = 0;
        double bpm = 0, samplesPerBeat = 0, firstBeat = 0, pitch = 0;
        unsigned beatVersion = 0;
        int trackEnd = 0;
        int cues[DJDeck::kCueCount] = {};
        bool operator==(const CacheKey&) const = default;
    };
    // Where the moving parts were drawn, in the picture's columns.
    struct CachePlaces {
        int viewStart = 0, playHead = 0, visible = 0, loopLeft = 0, loopRight = 0, textBoxLeft = 0;
        int cues[DJDeck::kCueCount] = {};
        // Each part's columns up to its first beat mark (see ChangedColumns).
        LPaintCache::Span leading[3] = {};
    };
    // Whether the drawing can come from the picture now (a track whose
    // bytes are all read, no progress, picture or drop outline over it).
    bool IsCacheable() const;
    CacheKey MakeCacheKey() const;
    CachePlaces MakeCachePlaces() const;
    // The columns of the moving parts and of the beat colours that start
    // afresh at each part's left edge, for a picture scrolled by shift.
    std::vector<LPaintCache::Span> ChangedColumns(CachePlaces& now, int shift) const;
    bool PaintFromCache(LPaintContext& context);
    bool IsColumnWanted(int x) const;
    bool AreColumnsWanted(int from, int to) const;

    int scratchStartPosition = 0;
    int scratchStartSample = 0;
    std::vector<unsigned char> beatMarks;
    bool beatMarksValid = false;
    int pressX = 0;
    int moveCount = 0;
    int wheelTotal = 0;
    bool cueDrag = false;
    int cueIndex = 0;
    int cueLastX = 0;
    bool pressPending = false;
    int loadProgress = -1;
    LGuiJPG emptyPicture, emptyPictureCompact;
    int loopStart = 0, loopLength = 0;
    bool bPointerInside = false;
    bool showBeatGrid = true;
    unsigned beatVersion = 0;
    RunColours runColours[3]; // before, inside and after the loop band
    int nextRunColours = 0;
    // The picture, what it shows and where its moving parts are.
    LPaintCache cache;
    bool cacheValid = false;
    CacheKey cachedKey;
    CachePlaces cachedPlaces;
    int textBoxLeft = 0; // the left edge of the last text box drawn
    // The columns the paint under way draws (its area, a column wider on
    // each side): what lies outside is clipped away anyway.
    int paintLeft = 0, paintRight = 0;
    std::vector<LPaintCache::Span> repainted;
};
