#pragma once
// The check for a newer version, on the user's request: the version file of
// the maker's version-file server is fetched under a progress dialog, its
// version compared with ours, and the user told. Nothing runs in the
// background and nothing is stored.

#include "LDialogMenu.h"
#include "LProcessInterface.h"

class LWindow;

constexpr const char* kVersionFilePath = "versions/vorn_linux.txt";
constexpr unsigned kVersionCheckTimeLimitMs = 17048;
constexpr size_t kVersionFileBufferBytes = 2048;
constexpr size_t kVersionValueBytes = 260;

// The job's data: what the version file holds.
struct LProcessCheckForVersionUpdates {
    double version = 0;
    char info[kVersionValueBytes] = {};     // the page about the new version
    char download[kVersionValueBytes] = {}; // the download's address
    unsigned limitMs = kVersionCheckTimeLimitMs; // longest wait for the server
};

// Reads "version=", "info=" and "download=", in this order, from the body
// of a version file: each value runs to the next '&' or the end and is cut
// to 259 bytes. kProcessFailed when a key is missing or the text ends right
// after it.
LProcessResult LVersionFileParse(const char* body, LProcessCheckForVersionUpdates& data);

// The job: fetches the version file and parses it. 1 when stopped, 2 on any
// failure (no service, network, HTTP status, contents).
int Process(LProcessInterface& job, LProcessCheckForVersionUpdates& data);

// What the check shows; tests replace it.
class LVersionUpdateUI {
public:
    virtual ~LVersionUpdateUI() = default;
    // Runs the job under the progress dialog "Checking for Updates".
    virtual LProcessResult RunCheck(LWindow& parent, LProcessCheckForVersionUpdates& data);
    // An alert with one or two buttons; the button pressed, from 1.
    virtual int Alert(LWindow& parent, const char* text, const char* caption, const char* button1,
                      const char* button2);
    // The choice dialog over items (ended by an id of 0); the id chosen, or -1.
    virtual int Choose(LWindow& parent, const char* caption, const char* title, const LDialogMenuItem* items);
};

// Whether the version-file server is switched on (the menu item greys).
bool LIsVersionUpdateCheckAvailable();
// The whole check with its dialogs over parent.
void LAboutCheckForVersionUpdate(LWindow& parent);
void LAboutCheckForVersionUpdate(LWindow& parent, LVersionUpdateUI& ui);

// Texts of the check.
constexpr const char* kVersionNoInfoText = "Online version information for this software is not currently available.";
constexpr const char* kVersionNoInfoCaption = "No Version Information";
constexpr const char* kVersionNewerText =
    "An updated version of this software is now available for download online. Do you want to see more "
    "information about the new version?";
constexpr const char* kVersionNewerCaption = "Updated Version Available";
constexpr const char* kVersionCurrentText =
    "You are using the current version.\r\n\r\nSign up to the ORV Version Update Newsletter today to be notified "
    "of future releases.";
constexpr const char* kVersionCurrentCaption = "Version Current";
constexpr const char* kFollowCaption = "Follow ORV Software Releases";
constexpr const char* kFollowTitle =
    "Sign up to follow ORV Software for automatic, instant program release notifications of new versions.";
