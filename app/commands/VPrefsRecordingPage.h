#pragma once
// The Recording/Streaming page of the preferences: where recordings of the
// mix go, under which name, and in which format. The format is stored as
// soon as it is chosen; the rest by OK.

#include "LPropertySheet.h"

#include <functional>

class LRecordingPage : public LPropertyPage {
public:
    static constexpr int kIdGroup = 20601, kIdIntro = 20602, kIdFolderLabel = 20603, kIdFolder = 20606,
                         kIdBrowse = 20607, kIdNameNote = 20608, kIdNameLabel = 20609, kIdName = 20610,
                         kIdAutoName = 20611, kIdFormat = 20612, kIdFormatLabel = 20613;
    static constexpr int kCmdFormatChanged = 1001;
    static constexpr const char* kFormats[] = { ".wav", ".mp3", ".aiff" };
    static constexpr int kDefaultFormat = 2;
    // Folders this page creates: readable by all, writable by the user.
    static constexpr unsigned kFolderMode = 0755;

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("recordingsetup"); }
    void EnableControls() override;
    void Command(int id, int value) override;
    // Stores the chosen format at once; ".mp3" only when its encoder is there.
    void CmChangeExtension();

    // Whether files of an extension can be written (the encoder check; tests
    // replace it).
    static std::function<bool(const char* extension, void* window)>& SinkSupported();
};

void DlgGendlgRECORDINGSETUP(LDialog& dialog, int x, int y, bool withButtons);
