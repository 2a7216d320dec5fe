/*
 * Puts LFile's browse calls on top of an installed chooser callback. A dialog is built from a
 * start path and default extension, then given its filters, which fall back on that extension to
 * preselect a row, so the order matters. Open runs the chooser and hands each answer to ReadReply,
 * which either stores the choice or leaves a new starting state for another run. Callers' buffers
 * are filled only after Open returns true. The chooser and refusal notice are shared by all
 * dialogs.
 */
#include "LFileNavigationDialog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUntitledName = "Untitled.txt";
constexpr const char* kAnyExtension = ".*";
constexpr char kPatternSeparator = ';';

LFileNavigationDialog::Chooser gChooser = nullptr;
LFileNavigationDialog::RefusalNotice gRefusalNotice = nullptr;

// Paths from the chooser are taken apart at '/' only: on this system '\' is
// an ordinary character of a name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    // The root keeps its slash: "/a.txt" gives "/", while "/music/a.txt" gives "/music".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in '/' gives an empty name, which the constructor replaces with kUntitledName.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // Without this, a bare name would turn into a path at the root.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The extension with its dot; a hidden file's leading dot is no extension.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // The last dot counts: "a.tar.gz" gives ".gz". A name ending in a dot gives just ".", which
    // IsConcreteExtension turns down.
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

// extension must bring its own dot. "a.wav" with ".mp3" gives "a.mp3"; the hidden name ".list" has
// nothing to replace and becomes ".list.mp3".
std::string WithExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + extension;
}

// Changes A to Z only, so the other bytes of a UTF-8 name pass through and the locale plays no
// part.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// c must be an ASCII letter; another character would be shifted to an unrelated one.
// CaseInsensitiveGlob tests with IsAsciiLetter first.
char OtherCase(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c - 'A' + 'a');
}

// out must have room for kMaxPathChars bytes and the terminator, which memcpy does not bring
// along.
void CopyOut(char* out, const std::string& text)
{
    // Every chosen path was checked to fit; the cut only guards the buffer.
    const size_t length = std::min(text.size(), kMaxPathChars);
    memcpy(out, text.data(), length);
    out[length] = '\0';
}

std::string DocumentsFolder()
{
    char folder[kMaxPathBytes];
    GetUserSpecialFolder(folder, kFolderTypeDocuments, "Documents");
    if (!LFile::IsFolder(folder))
        LFile::GetUserFolder(folder);
    return folder;
}

// A std::string cannot be built from a null pointer, so optional arguments go through here.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

void LFileNavigationDialog::SetChooser(Chooser chooser)
{
    gChooser = chooser;
}

LFileNavigationDialog::Chooser LFileNavigationDialog::GetChooser()
{
    return gChooser;
}

void LFileNavigationDialog::SetRefusalNotice(RefusalNotice notice)
{
    gRefusalNotice = notice;
}

// Example: "/music/a.wav" with the default extension "mp3" starts in "/music", if that folder
// exists, and suggests "a.mp3".
LFileNavigationDialog::LFileNavigationDialog(const LFileNavigationFlags& flags_, const char* title_,
                                             const char* path, const char* defaultExtension_,
                                             const char* message_)
    : flags(flags_), title(Text(title_)), message(Text(message_))
{
    const std::string start = Text(path);
    const bool startIsFolder = !start.empty() && LFile::IsFolder(start.c_str());
    // The start folder.
    if (!start.empty())
        startFolder = startIsFolder ? start : FolderOf(start);
    // Covers a bare name, for which FolderOf found nothing, as well as a folder that does not
    // exist.
    if (startFolder.empty() || !LFile::IsFolder(startFolder.c_str()))
        startFolder = DocumentsFolder();
    // The suggested name.
    fileName = startIsFolder ? "" : NameOf(start);
    if (fileName.empty())
        fileName = kUntitledName;
    // The default extension, always with its dot.
    const std::string extension = Text(defaultExtension_);
    if (!extension.empty()) {
        // Both "wav" and ".wav" are stored as ".wav", the form the matching and renaming helpers
        // expect.
        defaultExtension = extension[0] == '.' ? extension : "." + extension;
        // ".*" names no real type, so the suggested name keeps the extension it has.
        if (defaultExtension != kAnyExtension)
            fileName = WithExtension(fileName, defaultExtension);
    }
}

void LFileNavigationDialog::SetFileTypeFilter(const char* filter, const int* filterNumber)
{
    // Pairs until an empty name; a pair without patterns ends the list.
    filterNames.clear();
    // Both lists are refilled together, because one index serves a row's name and its patterns.
    filterPatterns.clear();
    // The walk has no length to go by, so the closing empty name is required.
    // "Playlists\0*.pls;*.m3u\0\0" gives one row: p then lands on the last zero byte and the loop
    // ends.
    for (const char* p = filter; p != nullptr && *p != '\0';) {
        const char* name = p;
        const char* patterns = name + strlen(name) + 1;
        if (*patterns == '\0')
            break;
        filterNames.emplace_back(name);
        filterPatterns.emplace_back(patterns);
        p = patterns + strlen(patterns) + 1;
    }
    // The preselected filter. A number beyond the list counts as none.
    const int number = filterNumber != nullptr ? *filterNumber : 0;
    currentFilter = 0;
    // The number is 1-based: 2 selects index 1 if there are at least two rows. Zero, negative or
    // too large numbers go on to the search by default extension.
    if (number > 0 && number <= FilterCount()) {
        currentFilter = number - 1;
        return;
    }
    if (defaultExtension.empty())
        return;
    // The first matching row wins: ".wav" against "*.mp3" and "*.wav;*.aif" selects index 1.
    // Without a match, row 0 stays selected.
    for (int i = 0; i < FilterCount(); ++i)
        if (ExtensionMatchesExtensionList(defaultExtension.c_str(), filterPatterns[size_t(i)])) {
            currentFilter = i;
            return;
        }
}

std::vector<std::string> LFileNavigationDialog::SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> result;
    size_t start = 0;
    // The last piece has no separator, so end becomes the size and start moves one past it, which
    // ends the loop. Empty pieces are dropped: "*.mp3;;*.wav" gives two patterns. Blanks are kept.
    while (start <= patterns.size()) {
        size_t end = patterns.find(kPatternSeparator, start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start)
            result.push_back(patterns.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool LFileNavigationDialog::ExtensionMatchesExtensionList(const char* extension, const std::string& patterns)
{
    // Both sides are lowered, so ".MP3" meets "*.mp3". A name without an extension arrives as "",
    // which "*.*", compared as ".*", does not match.
    const std::string lowerExtension = AsciiLower(Text(extension));
    for (std::string pattern : SplitPatterns(patterns)) {
        // "*.mp3" is compared as ".mp3"; a lone "*" still matches anything.
        if (pattern.size() > 1 && pattern[0] == '*')
            pattern.erase(0, 1);
        if (pattern.size() > kMaxPathChars)
            pattern.resize(kMaxPathChars);
        if (LFile::IsMatch(AsciiLower(pattern).c_str(), lowerExtension.c_str()))
            return true;
    }
    return false;
}

std::string LFileNavigationDialog::CaseInsensitiveGlob(const std::string& pattern)
{
    std::string glob;
    bool inClass = false;
    for (char c : pattern) {
        if (inClass) {
            // Brackets cannot nest, so inside a class the other case is added beside the letter:
            // "[ab]" becomes "[aAbB]".
            glob += c;
            if (c == ']')
                inClass = false;
            else if (IsAsciiLetter(c))
                glob += OtherCase(c);
        } else if (c == '[') {
            inClass = true;
            glob += c;
        } else if (IsAsciiLetter(c)) {
            // Lower case goes first, so "*.MP3" and "*.mp3" give the same glob.
            const char lower = c >= 'a' ? c : OtherCase(c);
            glob += '[';
            glob += lower;
            glob += OtherCase(lower);
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

std::string LFileNavigationDialog::FirstPatternExtension(int index) const
{
    // index must be valid; the callers check it or loop within FilterCount. "*.*" gives ".*" and
    // "*" gives "", and neither can be put on a name.
    const std::vector<std::string> patterns = SplitPatterns(filterPatterns[size_t(index)]);
    return patterns.empty() ? "" : ExtensionOf(patterns.front());
}

namespace {

// An extension a file can be given: not empty, no wildcard, not ".*".
bool IsConcreteExtension(const std::string& extension)
{
    // The size test turns down both "" and a lone ".".
    return extension.size() > 1 && extension.find_first_of("*?[") == std::string::npos;
}

} // namespace

void LFileNavigationDialog::SetPullDownListSelection(int index, std::string& name)
{
    if (index < 0 || index >= FilterCount())
        return;
    currentFilter = index;
    // When opening, the row only narrows what is listed; the name belongs to an existing file and
    // must not change.
    if (flags.open)
        return;
    const std::string extension = FirstPatternExtension(index);
    // With "*.mp3" picked, "a.wav" becomes "a.mp3"; under "*.*" it stays as typed.
    if (IsConcreteExtension(extension))
        name = WithExtension(name, extension);
}

std::string LFileNavigationDialog::NameForCurrentFilter(const std::string& name) const
{
    if (!CurrentFilterValid())
        return name;
    // Any pattern of the row will do: under "*.wav;*.aif" the name "a.aif" stays, while "a.mp3"
    // becomes "a.wav".
    if (ExtensionMatchesExtensionList(ExtensionOf(name).c_str(), filterPatterns[size_t(currentFilter)]))
        return name;
    const std::string extension = FirstPatternExtension(currentFilter);
    return IsConcreteExtension(extension) ? WithExtension(name, extension) : name;
}

namespace {

std::string Quoted(const std::string& text)
{
    // A name in a message is shown whole up to the buffer size, then cut.
    return "\"" + (text.size() > kMaxPathChars ? text.substr(0, kMaxPathChars) + "..." : text) + "\"";
}

// Why a chosen item cannot be used, or "" when it can. A cut path would
// name another file, and a remote item has no path to open at all.
std::string RefusalOf(const LFileNavigationDialog::ChosenItem& item)
{
    if (!item.isLocal || item.path.empty())
        return Quoted(item.shownName) + " is not a file on this computer. Choose a file in a local folder.";
    if (item.path.size() > kMaxPathChars)
        return "The path " + Quoted(item.path) + " is " + std::to_string(item.path.size()) +
               " bytes long; this program can use paths of at most " + std::to_string(kMaxPathChars) +
               " bytes. Choose a shorter name or a folder nearer the top.";
    return "";
}

} // namespace

LFileNavigationDialog::ReplyOutcome LFileNavigationDialog::ReadReply(const Answer& answer, std::string& why)
{
    why.clear();
    // An accepted answer without items counts as Cancel, so both readers below may use
    // items.front().
    if (!answer.accepted || answer.items.empty())
        return ReplyOutcome::Cancelled;
    // Taken before the items are checked, so the row the user picked survives a refusal. An index
    // of -1 or beyond the list keeps the current one.
    if (answer.filterIndex >= 0 && answer.filterIndex < FilterCount())
        currentFilter = answer.filterIndex;
    // The items are checked before a choice is stored: one unusable item refuses the whole
    // selection.
    for (const ChosenItem& item : answer.items) {
        why = RefusalOf(item);
        if (!why.empty()) {
            // The next run starts where the user was.
            const std::string folder = FolderOf(item.path);
            // An item without a path has no folder either, and the start folder then stays as it
            // was.
            if (!folder.empty() && LFile::IsFolder(folder.c_str()))
                startFolder = folder;
            return ReplyOutcome::Refused;
        }
    }
    return flags.open ? ReadOpenReply(answer, why) : ReadSaveReply(answer, why);
}

LFileNavigationDialog::ReplyOutcome LFileNavigationDialog::ReadSaveReply(const Answer& answer, std::string& why)
{
    const std::string& typed = answer.items.front().path;
    const std::string folder = FolderOf(typed);
    if (keepTypedType) {
        // The first row, other than "All Files", whose patterns take the
        // typed extension: its form is what the name asks for.
        const std::string typedExtension = ExtensionOf(NameOf(typed));
        // With "*.m3u" current and "*.pls" also listed, typing "a.pls" makes the "*.pls" row
        // current, so the name stays. Without keepTypedType it would become "a.m3u".
        if (!typedExtension.empty() && CurrentFilterValid() &&
            !ExtensionMatchesExtensionList(typedExtension.c_str(), filterPatterns[size_t(currentFilter)]))
            for (int i = 0; i < FilterCount(); ++i)
                if (IsConcreteExtension(FirstPatternExtension(i)) &&
                    ExtensionMatchesExtensionList(typedExtension.c_str(), filterPatterns[size_t(i)])) {
                    currentFilter = i;
                    break;
                }
    }
    // Must follow the row search above, since the extension is taken from currentFilter.
    const std::string name = NameForCurrentFilter(NameOf(typed));
    const std::string path = JoinPath(folder, name);
    // Stored ahead of the checks below, so after a refusal the chooser starts again with this
    // folder and the adjusted name.
    startFolder = folder;
    fileName = name;
    // ReadReply measured the typed path only; turning "list" into "list.m3u" adds four bytes.
    if (path.size() > kMaxPathChars) {
        why = RefusalOf({ path, path, true });
        return ReplyOutcome::Refused;
    }
    // The chooser asked about the typed name only: a file the filter's
    // extension leads to must be confirmed as well.
    if (name != NameOf(typed) && confirmReplacement && LFile::Exists(path.c_str())) {
        // fileName already holds the adjusted name. If the user saves it unchanged, it equals the
        // typed one, this test no longer applies and the choice stands.
        why = Quoted(name) + " already exists. Save again to replace it.";
        return ReplyOutcome::Refused;
    }
    chosenFolder = folder;
    chosenName = name;
    chosenPaths.assign(1, path);
    return ReplyOutcome::Chosen;
}

LFileNavigationDialog::ReplyOutcome LFileNavigationDialog::ReadOpenReply(const Answer& answer, std::string&)
{
    chosenPaths.clear();
    for (const ChosenItem& item : answer.items)
        chosenPaths.push_back(item.path);
    const std::string& first = answer.items.front().path;
    // Return on a typed folder path answers with the folder itself: where
    // files are asked for, that means "go in there".
    if (!flags.folders && answer.items.size() == 1 && LFile::IsFolder(first.c_str())) {
        // The next run of the chooser starts here; no path may remain from this answer.
        startFolder = first;
        chosenPaths.clear();
        return ReplyOutcome::Entered;
    }
    if (LFile::IsFolder(first.c_str())) {
        // A chosen folder has no name part, so GetFilePath gives an empty string for it.
        chosenFolder = first;
        chosenName.clear();
    } else {
        // With several files chosen, the first one sets the folder and name; the full list is in
        // chosenPaths.
        chosenFolder = FolderOf(first);
        chosenName = NameOf(first);
    }
    // A folder choice is complete without a name, a file choice is not.
    const bool usable = !chosenFolder.empty() && (flags.folders || !chosenName.empty());
    return usable ? ReplyOutcome::Chosen : ReplyOutcome::Cancelled;
}

bool LFileNavigationDialog::Open(LWindow* parent)
{
    return Open(parent, nullptr);
}

bool LFileNavigationDialog::Open(LWindow* parent, LFile::BrowseMultiplePaths* paths)
{
    // To the caller this looks like Cancel: false, with the outputs untouched.
    if (gChooser == nullptr)
        return false;
    for (;;) {
        // The chooser gets this same object on each run, and so sees the start folder, name and
        // row that the last ReadReply left. Only Chosen and Cancelled leave the loop.
        const Answer answer = gChooser(*this, parent);
        std::string why;
        switch (ReadReply(answer, why)) {
        case ReplyOutcome::Chosen:
            if (paths != nullptr)
                *paths = chosenPaths;
            return true;
        case ReplyOutcome::Cancelled:
            return false;
        case ReplyOutcome::Refused:
            if (gRefusalNotice != nullptr)
                gRefusalNotice(parent, why.c_str());
            break;
        case ReplyOutcome::Entered:
            break;
        }
    }
}

void LFileNavigationDialog::GetFolderPath(char* out) const
{
    CopyOut(out, chosenFolder);
}

void LFileNavigationDialog::GetFilePath(char* out) const
{
    // Without both parts the result is empty, so a folder alone is never passed off as a file
    // path.
    CopyOut(out, chosenFolder.empty() || chosenName.empty() ? "" : JoinPath(chosenFolder, chosenName));
}

// ---- the LFile functions ----------------------------------------------------

namespace {

// The values are open, files, folders and newFolder, in the order of the struct's fields.
constexpr LFileNavigationFlags kOpenFileFlags = { true, true, false, true };
constexpr LFileNavigationFlags kSaveFileFlags = { false, true, false, true };

// The outputs of a confirmed choice; path and filterNumber may be null.
void TakeChoice(const LFileNavigationDialog& dialog, char* path, char* folder, int* filterNumber)
{
    if (path != nullptr)
        dialog.GetFilePath(path);
    dialog.GetFolderPath(folder);
    if (filterNumber != nullptr)
        *filterNumber = dialog.GetFilterNumber();
}

} // namespace

// path and folder are read for the starting place and written on success, so neither may be null,
// and both need room for a full path. On false they keep their contents.
bool LFile::BrowseReadFilePath(LWindow* window, char* path, const char* title, char* folder, const char* filter,
                               const char* defaultExtension, const char* message, int* filterNumber, const char*)
{
    // A given file starts the chooser in its folder.
    LFileNavigationDialog dialog(kOpenFileFlags, title, path[0] != '\0' ? path : folder, defaultExtension, message);
    dialog.SetFileTypeFilter(filter, filterNumber);
    if (!dialog.Open(window))
        return false;
    TakeChoice(dialog, path, folder, filterNumber);
    return true;
}

bool LFile::BrowseMultipleReadFiles(LWindow* window, BrowseMultiplePaths& paths, const char* title, char* folder,
                                    const char* filter, const char* defaultExtension, const char* message,
                                    int* filterNumber, const char*)
{
    LFileNavigationDialog dialog(kOpenFileFlags, title, folder, defaultExtension, message);
    // Open does not pass this on, so it has to be set before the chooser runs and reads it.
    dialog.multiple = true;
    dialog.SetFileTypeFilter(filter, filterNumber);
    // Collected apart from the caller's list, which is replaced only once the choice stands.
    BrowseMultiplePaths chosen;
    if (!dialog.Open(window, &chosen))
        return false;
    paths = std::move(chosen);
    // No single path is returned here; the files are in paths.
    TakeChoice(dialog, nullptr, folder, filterNumber);
    return true;
}

bool LFile::BrowseSaveFilePathOverwrite(LWindow* window, char* path, const char* title, char* folder,
                                        const char* filter, const char* defaultExtension, int* filterNumber)
{
    // The suggested name is the path's name part, in the given folder.
    const std::string suggested = JoinPath(folder, NameOf(path));
    // With "/music" and an empty path the start is "/music/", giving that folder and the untitled
    // name. The temporary from NameOf lives to the end of this declaration, and the constructor
    // copies the text.
    LFileNavigationDialog dialog(kSaveFileFlags, title, folder[0] != '\0' ? suggested.c_str() : NameOf(path).c_str(),
                                 defaultExtension, nullptr);
    // Makes ReadSaveReply ask about an existing file when the filter has changed the typed name.
    dialog.confirmReplacement = true;
    dialog.SetFileTypeFilter(filter, filterNumber);
    if (!dialog.Open(window))
        return false;
    TakeChoice(dialog, path, folder, filterNumber);
    return true;
}

bool LBrowseSaveFilePathKeepingType(LWindow* window, char* path, const char* title, char* folder,
                                     const char* filter, const char* defaultExtension, int* filterNumber)
{
    const std::string suggested = JoinPath(folder, NameOf(path));
    LFileNavigationDialog dialog(kSaveFileFlags, title, folder[0] != '\0' ? suggested.c_str() : NameOf(path).c_str(),
                                 defaultExtension, nullptr);
    dialog.confirmReplacement = true;
    // Must be set before Open, as ReadSaveReply consults it for each answer.
    dialog.keepTypedType = true;
    dialog.SetFileTypeFilter(filter, filterNumber);
    if (!dialog.Open(window))
        return false;
    TakeChoice(dialog, path, folder, filterNumber);
    return true;
}

bool LFile::BrowseSaveFilePathOverwrite(LWindow* window, char* path, const char* title, char* folder,
                                        const char* filter, const char* defaultExtension)
{
    // Without a filter number, the default extension picks the row, and the row finally used is
    // not reported.
    return BrowseSaveFilePathOverwrite(window, path, title, folder, filter, defaultExtension, nullptr);
}

bool LFile::BrowseFolder(LWindow* window, char* folder, const char* title, const LBrowseFolderFlags& flags,
                         const char* message)
{
    // open sends the answer to ReadOpenReply, and folders makes a folder there the choice itself
    // instead of a place to enter. No filters are set, so none apply.
    const LFileNavigationFlags navigation = { true, false, true, flags.newFolder };
    LFileNavigationDialog dialog(navigation, title, folder, nullptr, message);
    if (!dialog.Open(window))
        return false;
    dialog.GetFolderPath(folder);
    return true;
}

bool LFile::BrowseFolder(LWindow* window, char* folder, const char* title, const char* message)
{
    return BrowseFolder(window, folder, title, LBrowseFolderFlags{}, message);
}
