// The companion editor hand-off, a clip's BPM, and the stock sounds.
#include "MainAudioEditor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MainDialogRoles.h"
#include "MainSampleList.h"

#include "LPlayList.h"
#include "LPlayListText.h"
#include "VLibraryRows.h"

#include "LSoundTime.h"

#include "LChildProcess.h"
#include "LFile.h"
#include "LProduct.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "DJOpenTrack.h"
#include "FileConversion.h"
#include "FileConverter.h"
#include "SoundClip.h"
#include "VBPMDatabase.h"
#include "VBPMManager.h"

#include "DJConsoleGUI.h"

#include "LAlert.h"
#include "LProgressDialog.h"

#include "DefaultApplication.h"

#include "LStockDialog.h"

namespace audioeditor {

std::vector<unsigned char> MakeRecord(const char* path)
{
    std::vector<unsigned char> record(kRecordBytes, 0);
    const uint32_t command = uint32_t(kOpenFile);
    for (int i = 0; i < 4; ++i)
        record[std::size_t(i)] = static_cast<unsigned char>(command >> (8 * i));
    std::memcpy(&record[kNameOffset], kEditorName, std::strlen(kEditorName));
    const std::size_t length = path != nullptr ? std::min(std::strlen(path), kTextBytes - 1) : 0;
    if (length > 0)
        std::memcpy(&record[kPathOffset], path, length);
    return record;
}

std::string SocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/" + kEditorName + ".socket";
}

int ConnectToEditor(const std::string& socketPath, std::string& why)
{
    if (socketPath.empty() || socketPath.size() >= sizeof(sockaddr_un::sun_path)) {
        why = "no private runtime folder";
        return -1;
    }
    const uid_t me = getuid();
    struct stat folder {};
    const std::string parent = playlisttext::FolderOf(socketPath);
    if (stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != me ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "the runtime folder is not the user's own";
        return -1;
    }
    struct stat own {};
    if (lstat(socketPath.c_str(), &own) != 0 || !S_ISSOCK(own.st_mode) || own.st_uid != me) {
        why = "no editor socket of the user's";
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        why = std::strerror(errno);
        close(fd);
        return -1;
    }
    ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != me) {
        why = "the editor socket's peer is not the user's";
        close(fd);
        return -1;
    }
    return fd;
}

bool SendRecord(int fd, const std::vector<unsigned char>& record)
{
    // A path fits the socket's buffer at once; an editor that stops reading
    // gets at most this long before the send is given up.
    constexpr int kWaitMs = 200;
    int budgetMs = 15000;
    std::size_t sent = 0;
    while (sent < record.size()) {
        const ssize_t n = send(fd, record.data() + sent, record.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd p { fd, POLLOUT, 0 };
        if (poll(&p, 1, kWaitMs) <= 0) {
            budgetMs -= kWaitMs;
            if (budgetMs <= 0)
                return false;
        }
    }
    return true;
}

std::vector<std::string> EditorArguments(const std::string& command, const char* path)
{
    std::vector<std::string> arguments = LChildArguments::FromCommandLine(command.c_str()).items;
    if (arguments.empty() || path == nullptr)
        return {};
    // "%f" as the setting writes it; desktop entries may write %F, %u or %U
    // for the file and %i, %c or %k for what this call does not give.
    bool placed = false;
    std::vector<std::string> result { arguments[0] };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string& item = arguments[i];
        if (item == "%i" || item == "%c" || item == "%k")
            continue;
        std::string out;
        for (std::size_t k = 0; k < item.size(); ++k) {
            if (item[k] != '%' || k + 1 == item.size()) {
                out += item[k];
                continue;
            }
            const char code = item[++k];
            if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                out += path;
                placed = true;
            } else if (code == '%') {
                out += '%';
            } else {
                out += '%';
                out += code;
            }
        }
        result.push_back(std::move(out));
    }
    if (!placed)
        result.emplace_back(path);
    return result;
}

} // namespace audioeditor

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString(section, name, "", value);
    return value;
}

bool Exists(const char* path)
{
    return path != nullptr && path[0] != 0 && access(path, F_OK) == 0;
}

// Stock previews through the console's main output player.
// Previews play on the console's output player (the mix is stopped first),
// decoded as any clip would be.
LSoundSource OpenStockPreview(const char* path)
{
    LSoundSource source;
    if (!VSourceOpenWithConvert(source, path))
        return LSoundSource();
    return source;
}

} // namespace

// ---- the editor

MainAudioEditor::~MainAudioEditor()
{
    ReapDetached();
}

void MainAudioEditor::ReapDetached()
{
    std::vector<int> running;
    for (const int pid : m_detached)
        if (waitpid(pid, nullptr, WNOHANG) == 0)
            running.push_back(pid);
    m_detached = std::move(running);
}

void MainAudioEditor::ReportEditorFailure(LWindow* parent, const std::string& text)
{
    LAlert alert(parent, text.c_str(), "Run Tovik");
    alert.type = LAlert::kStop;
    m_status.RunAlert(alert);
}

void MainAudioEditor::ShowWaiting(LProgressDialog& dialog)
{
    char line[LAlert::kTextBytes];
    std::snprintf(line, sizeof line, "Waiting for %s", audioeditor::kEditorName);
    dialog.SetStatus(line, 0);
    std::snprintf(line, sizeof line, "%s will resume when %s has exited.", LProductName(),
                  audioeditor::kEditorName);
    dialog.SetStatus(line, 1);
    dialog.SetProgressIndeterminateOn();
}

// A running editor tells the end of the editing by closing the connection.
void MainAudioEditor::WaitForHangUp(LWindow* parent, int fd)
{
    LProcessDialogRunInterface dialog("Run Tovik");
    dialog.DirectOpen(parent);
    ShowWaiting(dialog);
    char buffer[256];
    while (!dialog.IsToStop()) {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, 0) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return;
            continue;
        }
        dialog.ProcessWait(100);
    }
}

bool MainAudioEditor::WaitForEditor(LWindow* parent, const std::vector<std::string>& arguments, bool wait)
{
    LChildArguments argv;
    argv.items = arguments;
    LChildProcess child;
    if (!child.Start(argv, LChildProcess::kNull, LChildProcess::kInherit)) {
        ReportEditorFailure(parent, "The audio editor \"" + arguments[0] + "\" could not be started (" +
                                        std::strerror(errno) + "). Check the setting \"" +
                                        audioeditor::kCommandSetting + "\".");
        return false;
    }
    if (!wait) {
        m_detached.push_back(child.Release());
        return true;
    }
    LProcessDialogRunInterface dialog("Run Tovik");
    dialog.DirectOpen(parent);
    ShowWaiting(dialog);
    int status = 0;
    while (!child.HasEnded(status)) {
        if (dialog.IsToStop()) {
            // The editor goes on by itself; the window takes the file back now.
            m_detached.push_back(child.Release());
            return true;
        }
        dialog.ProcessWait(100);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MainAudioEditor::LLaunchTovik(LWindow* parent, const char* path, bool wait)
{
    ReapDetached();
    if (path == nullptr || path[0] == 0)
        return false;
    std::string why;
    const int fd = audioeditor::ConnectToEditor(audioeditor::SocketPath(), why);
    if (fd >= 0) {
        const bool sent = audioeditor::SendRecord(fd, audioeditor::MakeRecord(path));
        if (sent && wait)
            WaitForHangUp(parent, fd);
        close(fd);
        if (sent)
            return true;
    }
    std::string command = Setting("Settings", audioeditor::kCommandSetting);
    if (command.empty())
        command = m_defaultApplication ? m_defaultApplication() : platform::DefaultApplicationCommand("audio/x-wav");
    const std::vector<std::string> arguments = audioeditor::EditorArguments(command, path);
    if (arguments.empty()) {
        ReportEditorFailure(parent, std::string("No audio editor is set. Enter its command in the setting \"") +
                                        audioeditor::kCommandSetting + "\", with %f for the file (for example: "
                                        "audacity %f).");
        return false;
    }
    return WaitForEditor(parent, arguments, wait);
}

void MainAudioEditor::CmEditWithTovik()
{
    LWindow* parent = m_status.AlertParent();
    const std::string cache = Setting("Settings", "CacheYesNo");
    if (!cache.empty() && cache[0] == '0') {
        LAlert alert(parent,
                     "You do not currently have file caching selected as an option. Vorn DJ will only allow cached "
                     "files to be edited in order to protect the original source files. If you would like to use "
                     "this feature, please open the Vorn DJ settings dialog and select \"Cache Converted Files\"",
                     "No cache available");
        alert.type = LAlert::kNote;
        m_status.RunAlert(alert);
        return;
    }
    MainLibraryView* view = m_library.LibraryView();
    const long row = view != nullptr ? view->FirstSelectedRow() : -1;
    const long id = row >= 0 ? view->ItemIdOfRow(row) : -1;
    if (id < 0)
        return;
    const bool autoplay = m_tempos.AutoplayMode() != 0;
    if (autoplay)
        m_mixing.SetAutoPlay(false);
    struct Restore {
        ShellMixing& mixing;
        bool on;
        ~Restore()
        {
            if (on)
                mixing.SetAutoPlay(true);
        }
    } restore{ m_mixing, autoplay };
    LPlayItem* item = m_library.FindLibraryItem(int(id));
    if (item == nullptr)
        return;
    const std::string original = item->GetPath();
    char cached[kMaxPathBytes] = "";
    FileConversion::MakeCachedPath(cached, original.c_str());
    if (!Exists(cached) &&
        FileConverter::ConvertWithProgressDialog(parent, original.c_str(),
                                                 nullptr) != kProcessDone)
        return;
    bool cleared[2] = { false, false };
    bool asked = false;
    for (int deck = 0; deck < 2; ++deck) {
        const DJDeck* engineDeck = m_parts.console.GetDeck(DJDeckPosition(deck));
        if (engineDeck == nullptr || !engineDeck->IsLoaded() ||
            std::strncmp(engineDeck->GetSourcePath(), original.c_str(), kMaxPathBytes) != 0)
            continue;
        if (!asked) {
            LAlert alert(parent,
                         "The track is loaded in Deck. It is required to reset this Deck if you want it to be saved in "
                         "Tovik. Do you want to continue anyway?",
                         "Edit with tovik");
            alert.type = LAlert::kNote;
            std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", "Reset and Continue");
            std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", "Cancel");
            asked = true;
            if (m_status.RunAlert(alert) != 1)
                return;
        }
        m_library.ClearDeckForEdit(deck);
        cleared[deck] = true;
    }
    VBPMManager& queue = m_tempos.GetBPMQueue();
    bool rescan = false;
    if (queue.IsTrackActive(original.c_str()) || queue.IsTrackWaiting(original.c_str())) {
        queue.DeleteFromBPMQueue(original.c_str());
        rescan = true;
    }
    LLaunchTovik(parent, cached, true);
    // Measured again whatever the editor did: the item now plays the copy.
    LSoundSource source;
    if (VSourceOpenWithConvert(source, cached)) {
        const int64_t length = source.GetEndSample();
        item->Attributes().SetString("length", std::to_string(length).c_str());
        const int ms = int((length / 44100) * 1000 + ((length % 44100) * 1000) / 44100);
        char text[kSoundTimeTextBytes] = "";
        LSoundTime(ms)._GetTextHMMSSF(text);
        m_library.SetLibraryCell(int(id), libraryrows::kLength, text);
    }
    if (queue.DoesDataRecordExist(original.c_str()))
        rescan = true;
    AddBPMDataToLibraryFromSpecifiedRecord(original.c_str(), cached);
    item->SetPath(cached);
    if (rescan) {
        const bool userEdited = queue.IsBPMUserEdited(cached);
        m_tempos.RequeueEditedTrack(cached, cleared[0] || cleared[1]);
        if (!userEdited) {
            item->Attributes().SetString("bpm", "0.0");
            m_library.SetLibraryCell(int(id), libraryrows::kBPM, "--");
        }
    }
    for (int deck = 0; deck < 2; ++deck)
        if (cleared[deck])
            m_library.CmLoadAudioPlaylistTrackToDeck(deck, int(id));
    m_library.LibraryChanged();
}

void MainAudioEditor::CmRunEditor()
{
    ReapDetached();
    MainLibraryView* view = m_library.LibraryView();
    if (view != nullptr && view->FirstSelectedRow() >= 0) {
        CmEditWithTovik();
        return;
    }
    LWindow* parent = m_status.AlertParent();
    std::string why;
    const int fd = audioeditor::ConnectToEditor(audioeditor::SocketPath(), why);
    if (fd >= 0) {
        const bool sent = audioeditor::SendRecord(fd, audioeditor::MakeRecord(audioeditor::kRestoreArgument));
        close(fd);
        if (sent)
            return;
    }
    // Without a file: the setting's program with its file codes left out.
    std::vector<std::string> arguments;
    for (std::string& item : LChildArguments::FromCommandLine(Setting("Settings", audioeditor::kCommandSetting).c_str()).items)
        if (item.find('%') == std::string::npos)
            arguments.push_back(std::move(item));
    if (arguments.empty()) {
        ReportEditorFailure(parent, std::string("No audio editor is set. Enter its command in the setting \"") +
                                        audioeditor::kCommandSetting + "\", with %f for the file (for example: "
                                        "audacity %f), or select a track to open it in the desktop's audio program.");
        return;
    }
    WaitForEditor(parent, arguments, false);
}

void MainAudioEditor::CmEditClip()
{
    MainSampleList& clips = m_parts.clips;
    SoundClip* clip = clips.SelectedExistingClip();
    if (clip == nullptr)
        return;
    clip->CloseSoundSource();
    LLaunchTovik(&m_parts.window, clip->path.c_str(), true);
    clip->OpenSoundSource();
}

void MainAudioEditor::CmEditClipBPM()
{
    MainSampleList& clips = m_parts.clips;
    SoundClip* clip = clips.SelectedExistingClip();
    if (clip == nullptr)
        return;
    double bpm = clip->bpm;
    int offset = int(clip->firstBeatOffset / (clip->rate > 0 ? clip->rate : 1.0));
    const std::string path = clip->path;
    if (!m_tempos.RunBPMEditDialog(clips.DialogParent(), path.c_str(), bpm, offset))
        return;
    VBPMManager& queue = m_tempos.GetBPMQueue();
    queue.EditBPM(path.c_str(), bpm, offset);
    queue.DeleteFromBPMQueue(path.c_str());
    // The dialog may have run long: the clip is looked up again.
    if (SoundClip* still = m_parts.console.GetSoundClips().Get(path.c_str())) {
        still->SetBPM(bpm, offset);
        clips.SaveSoundClipLibrary();
    }
}

// ---- stock sounds

std::string MainAudioEditor::DownloadedClipsFolder() const
{
    char data[kMaxPathBytes] = "";
    LFile::GetUserDataFolderApp(data);
    return std::string(data) + "/Downloaded Sound Clips";
}

std::string MainAudioEditor::TakeDownloadedFile(const std::string& downloaded, std::string& error) const
{
    const std::size_t slash = downloaded.find_last_of('/');
    const std::string name = samplelist::SafeBaseName(slash == std::string::npos ? downloaded
                                                                                 : downloaded.substr(slash + 1));
    if (name.empty() || downloaded.empty() || downloaded[0] != '/') {
        error = "The downloaded file's name \"" + downloaded + "\" is refused.";
        return std::string();
    }
    const std::string folder = DownloadedClipsFolder();
    if (!Exists(folder.c_str()))
        LFile::CreateFolderTree(folder.c_str());
    const std::string target = folder + "/" + name;
    if (target == downloaded)
        return target;
    if (!samplelist::MoveFile(downloaded.c_str(), target.c_str(), error))
        return std::string();
    return target;
}

void MainAudioEditor::DownloadStockDialog()
{
    DJConsole& console = m_parts.console;
    MainSampleList& clips = m_parts.clips;
    if (m_parts.strip.IsSafeMode() && console.IsOutputRunning()) {
        m_parts.strip.CmShowSafeModeBubbleTip();
        return;
    }
    if (console.IsOutputRunning()) {
        if (clips.Alert("The playback needs to be stopped to allow playback of potential sound clips. Would you like "
                        "to stop playback?",
                        "Stop playback", LAlert::kNote, "Stop playback", "Cancel") != 1)
            return;
        m_mixing.EvStopAudioPlayback();
    }
    char data[kMaxPathBytes] = "";
    LFile::GetUserDataFolder(data);
    const std::string cacheLocation = std::string(data) + "/ORV Software/Stock/Audio";
    // The hidden setting keeps a place the user chose.
    char stored[kSettingValueBytes] = "";
    if (!_LUserSettingGetString("StockData", "CacheLocation", "", stored) || stored[0] == '\0')
        LUserSettingSetString("StockData", "CacheLocation", cacheLocation.c_str());
    std::string downloaded;
    LStockPreviewPlayerOn<std::remove_reference_t<decltype(console.GetMainPlayer())>> preview(
        console.GetMainPlayer(), OpenStockPreview);
    if (m_stockDialog)
        m_stockDialog(clips.DialogParent(), downloaded);
    else
        LStockDialogOpen(clips.DialogParent(), &preview, downloaded);
    preview.StockStop();
    if (downloaded.empty())
        return;
    std::string error;
    const std::string path = TakeDownloadedFile(downloaded, error);
    if (path.empty()) {
        clips.Alert(error.c_str(), "Download Samples", LAlert::kStop);
        return;
    }
    if (!clips.AddClip(path.c_str()))
        clips.ShowInvalidExtensionAlert();
    clips.EvClipGUIUpdate();
}
