#pragma once
// One open, save or folder choice: what the chooser starts with (folder,
// suggested name, filters, the preselected filter) and what it hands back
// (chosen folder, name and paths, the filter in use). The rules live here,
// without a display; the window layer installs the chooser that shows them
// (SetChooser), so the LFile::Browse* functions answer false until it has.
// Main thread only.

#include "LFile.h"

#include <string>
#include <vector>

struct LFileNavigationFlags {
    bool open = true;       // false: a save dialog
    bool files = true;      // files may be chosen
    bool folders = false;   // folders may be chosen
    bool newFolder = true;  // the New Folder action is offered
};

struct LBrowseFolderFlags {
    bool newFolder = true;
};

class LFileNavigationDialog {
public:
    // What the chooser returns for one run: every chosen item, or accepted
    // false on Cancel. An item the desktop has no local path for (a remote
    // location) comes with isLocal false.
    struct ChosenItem {
        std::string path;      // the local path (empty when there is none)
        std::string shownName; // what to call it in a message (URI or name)
        bool isLocal = true;
    };
    struct Answer {
        bool accepted = false;
        std::vector<ChosenItem> items; // in the order the chooser reports them
        int filterIndex = -1;          // 0-based filter in use at confirmation
    };
    // How one answer is taken.
    enum class ReplyOutcome {
        Chosen,   // the choice stands
        Refused,  // the message says why; the chooser is shown again
        Entered,  // a folder was opened: the chooser is shown again inside it
        Cancelled,
    };

    // Runs the chooser for dialog over parent until the user confirms or
    // cancels; returns the answer. Installed by the window layer.
    using Chooser = Answer (*)(LFileNavigationDialog& dialog, LWindow* parent);
    static void SetChooser(Chooser chooser);
    static Chooser GetChooser();
    // Shows a refusal to the user (installed with the chooser).
    using RefusalNotice = void (*)(LWindow* parent, const char* text);
    static void SetRefusalNotice(RefusalNotice notice);

    LFileNavigationDialog(const LFileNavigationFlags& flags, const char* title, const char* path,
                          const char* defaultExtension, const char* message);
    LFileNavigationDialog(const LFileNavigationDialog&) = delete;
    LFileNavigationDialog& operator=(const LFileNavigationDialog&) = delete;

    // filter: pairs of zero-terminated strings, a display name then its
    // ";"-separated patterns ("*.pls;*.m3u"), ended by an empty name.
    // filterNumber (may be null) is 1-based.
    void SetFileTypeFilter(const char* filter, const int* filterNumber);

    // Shows the chooser until a choice stands or the user cancels. The
    // second form also returns every chosen path.
    bool Open(LWindow* parent);
    bool Open(LWindow* parent, LFile::BrowseMultiplePaths* paths);

    // Into 260-byte buffers: the chosen folder, and folder + '/' + name.
    void GetFolderPath(char* out) const;
    void GetFilePath(char* out) const;
    // 1-based number of the filter in use when the user confirmed.
    int GetFilterNumber() const { return currentFilter + 1; }

    // extension with its dot (".mp3"); patterns as in a filter ("*.mp3;*.wav").
    // Case-insensitive; '?' any one character, '*' any run.
    static bool ExtensionMatchesExtensionList(const char* extension, const std::string& patterns);
    // A pattern the chooser (and the desktop portal) matches without regard
    // to case: "*.mp3" becomes "*.[mM][pP]3".
    static std::string CaseInsensitiveGlob(const std::string& pattern);
    // The single patterns of a pattern list, as given.
    static std::vector<std::string> SplitPatterns(const std::string& patterns);

    // The user picked filter index in the chooser. Save: name (the typed
    // name) takes the filter's extension. Out-of-range indexes are ignored.
    void SetPullDownListSelection(int index, std::string& name);
    // Save: name with the current filter's extension when its own does not
    // match the filter (unchanged under "*.*" or without filters). With
    // keepTypedType, a name whose extension another row of the list names
    // keeps it, and that row becomes the current one.
    std::string NameForCurrentFilter(const std::string& name) const;

    // Takes the chooser's answer: on Refused, message says why.
    ReplyOutcome ReadReply(const Answer& answer, std::string& message);

    // What the chooser shows.
    const LFileNavigationFlags& Flags() const { return flags; }
    bool confirmReplacement = false;
    bool multiple = false;
    // Save: a typed extension of another listed type wins over the type box
    // (for files whose form the extension decides, as playlists).
    bool keepTypedType = false;
    const char* Title() const { return title.c_str(); }
    const char* Message() const { return message.c_str(); }
    const char* StartFolder() const { return startFolder.c_str(); }
    const char* FileName() const { return fileName.c_str(); }
    const char* DefaultExtension() const { return defaultExtension.c_str(); }
    int FilterCount() const { return int(filterNames.size()); }
    const std::string& FilterName(int index) const { return filterNames[size_t(index)]; }
    const std::string& FilterPatterns(int index) const { return filterPatterns[size_t(index)]; }
    int CurrentFilter() const { return currentFilter; }

private:
    bool CurrentFilterValid() const { return currentFilter >= 0 && currentFilter < FilterCount(); }
    // The extension of the filter's first pattern ("*.wav;*.aif" gives ".wav").
    std::string FirstPatternExtension(int index) const;
    ReplyOutcome ReadSaveReply(const Answer& answer, std::string& message);
    ReplyOutcome ReadOpenReply(const Answer& answer, std::string& message);

    LFileNavigationFlags flags;
    std::string title;
    std::string message;
    std::string startFolder;
    std::string fileName;
    std::string defaultExtension; // with its dot, or empty
    std::vector<std::string> filterNames;
    std::vector<std::string> filterPatterns;
    int currentFilter = 0;
    std::string chosenFolder;
    std::string chosenName;
    std::vector<std::string> chosenPaths;
};

// LFile::BrowseSaveFilePathOverwrite for files whose form their extension
// decides: a typed name whose extension another row of the filter names is
// kept as typed (and that row taken), never renamed to the type box's one.
bool LBrowseSaveFilePathKeepingType(LWindow* window, char* path, const char* title, char* folder,
                                    const char* filter, const char* defaultExtension, int* filterNumber);
