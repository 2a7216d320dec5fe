#pragma once
// The companion audio editor: a library track (through its cached WAV copy,
// so the user's own file is never changed) or a sound clip's file opened in
// the user's editor and measured again afterwards; the BPM of a clip; and
// the stock sound library's downloaded sound moved into "Downloaded Sound
// Clips" and added as a clip. Main thread only.
//
// The editor is the program of setting "AudioEditorCommand" (an argument
// vector, "%f" standing for the file; without "%f" the file comes last), else
// the desktop's default application for WAV audio. An
// editor that is already running may listen on the socket "Tovik.socket" in
// the user's private runtime folder; it is used only when that folder and
// the socket belong to the user, the folder is not writable by others and
// the peer runs as the user; waiting then lasts until the editor closes the
// connection.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MainShellPorts.h"

class DJConsole;
class DJConsoleGUI;
class LProgressDialog;
class LWindow;
class MainSampleList;

namespace audioeditor {

constexpr const char* kEditorName = "Tovik";
constexpr const char* kCommandSetting = "AudioEditorCommand";
constexpr std::size_t kRecordBytes = 33284;
constexpr std::size_t kNameOffset = 4, kPathOffset = 264, kTextBytes = 260;
constexpr int32_t kOpenFile = 2;
// In place of a path: an editor that runs already comes to the front.
constexpr const char* kRestoreArgument = "-restore";

// The open record: command 2 (little-endian), the editor's name and the path
// (each zero-terminated in 260 bytes), zeros to the end.
std::vector<unsigned char> MakeRecord(const char* path);
// "$XDG_RUNTIME_DIR/Tovik.socket"; empty without a runtime folder.
std::string SocketPath();
// A connected socket to the editor, or -1 (why says so) when there is none
// or it is not the user's own.
int ConnectToEditor(const std::string& socketPath, std::string& why);
// Sends the whole record without blocking for long: waits of 200 ms while
// the socket is full, giving up after about 15 s without progress.
bool SendRecord(int fd, const std::vector<unsigned char>& record);
// The editor's argument vector for a file: "%f" replaced by the path inside
// its element (the path never split, quoted or read by a shell); the path is
// appended when no element holds "%f". Empty for an empty command.
std::vector<std::string> EditorArguments(const std::string& command, const char* path);

} // namespace audioeditor

class MainAudioEditor {
public:
    // The ports, the window's console and console strip, the sample list
    // and the window (the clips' editor's parent).
    struct Parts {
        DJConsole& console;
        DJConsoleGUI& strip;
        MainSampleList& clips;
        LWindow& window;
    };
    MainAudioEditor(ShellStatus& status, ShellMixing& mixing, ShellLibraryEdits& library, ShellEditorTempos& tempos,
                    const Parts& parts)
        : m_status(status), m_mixing(mixing), m_library(library), m_tempos(tempos), m_parts(parts)
    {
    }
    ~MainAudioEditor();
    MainAudioEditor(const MainAudioEditor&) = delete;
    MainAudioEditor& operator=(const MainAudioEditor&) = delete;

    // Opens the file in the editor: over its socket when one runs, else by
    // starting it; with wait, returns when the editor has exited (the window
    // stays live under a progress dialog). False when nothing could open it.
    bool LLaunchTovik(LWindow* parent, const char* path, bool wait);

    void CmEditWithTovik();
    // The menu's editor item: the selected library track opened in the
    // editor; with none selected, a running editor is brought forward, or
    // the editor of the setting is started on its own.
    void CmRunEditor();
    void CmEditClip();
    void CmEditClipBPM();
    void DownloadStockDialog();

    // The stock sound window; tests put a fake in its place. It receives the
    // downloaded file's path, or leaves it empty.
    using StockDialogRunner = std::function<bool(LWindow* parent, std::string& path)>;
    void SetStockDialogRunner(StockDialogRunner runner) { m_stockDialog = std::move(runner); }
    std::string DownloadedClipsFolder() const;
    // Where the editor comes from without the setting: the desktop's default
    // application for WAV audio; tests put their own lookup in its place.
    void SetDefaultApplicationLookup(std::function<std::string()> lookup) { m_defaultApplication = std::move(lookup); }
    // Moves a downloaded file into the folder under its own base name; the
    // new path, or empty (error says why) for a refused name or failed move.
    std::string TakeDownloadedFile(const std::string& downloaded, std::string& error) const;

private:
    static void ShowWaiting(LProgressDialog& dialog);
    void WaitForHangUp(LWindow* parent, int fd);
    bool WaitForEditor(LWindow* parent, const std::vector<std::string>& arguments, bool wait);
    void ReportEditorFailure(LWindow* parent, const std::string& text);

    // Editors left running: reaped once they end, so none stays a zombie.
    void ReapDetached();

    ShellStatus& m_status;
    ShellMixing& m_mixing;
    ShellLibraryEdits& m_library;
    ShellEditorTempos& m_tempos;
    Parts m_parts;
    StockDialogRunner m_stockDialog;
    std::function<std::string()> m_defaultApplication;
    std::vector<int> m_detached;
};
