#pragma once
// What the main window's start-up and tear-down use of parts built beside
// it: the four library files and the file converters. The
// program plugs the real ones in before Run; tests plug fakes. Without one
// the window does without (nothing loaded, nothing saved, no monitor).

#include <memory>

class LWindow;
class LProcessInterface;

// The files loaded after the window shows and saved when it closes.
class MainLibraryStore {
public:
    enum Kind : int { kAudioLibrary, kSampleLibrary, kEffectChain, kVideoLibrary, kKinds };
    virtual ~MainLibraryStore() = default;
    // Loads one file, reporting to job (the progress dialog; may be null);
    // false when it exists but could not be read whole: it is then never
    // written over.
    virtual bool Load(Kind kind, LProcessInterface* job) = 0;
    virtual bool Save(Kind kind) = 0;
    // A deck effect chain file (".ecf") the program was started with;
    // false leaves the chain as it was.
    virtual bool LoadEffectChainFile(const char* /*path*/, LProcessInterface* /*job*/) { return false; }
};

class MainFileConverters {
public:
    virtual ~MainFileConverters() = default;
    // Stops every conversion that runs (deck A, deck B, background).
    virtual void StopConverting() = 0;
    // The temporary copies made while caching is off.
    virtual void DeleteTmpWavFiles() = 0;
    // Starts re-creating the next missing cached copy; the delay until the
    // next look, in milliseconds.
    virtual unsigned StartBackGroundConverting() = 0;
};

// A docked panel of a tab whose class is built elsewhere: the main window
// embeds it, places it and shows it while its tab is selected.
class MainDockedPanel {
public:
    virtual ~MainDockedPanel() = default;
    virtual bool InitPanel(LWindow& host) = 0;
    virtual void DestroyPanel() = 0;
    virtual void MovePanel(int x, int y, int width, int height) = 0;
    virtual void ShowPanel(bool show) = 0;
};
