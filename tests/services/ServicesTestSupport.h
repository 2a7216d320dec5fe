#pragma once
// What the maker-services tests share: the settings they read start empty,
// and the pages the services open are recorded instead of reaching a browser.

#include "LMakerServices.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A whole file as text ("" when it cannot be read).
inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last request a loopback server received, once it has one (its
// record is polled for up to five seconds); "" when none came.
template <class Server>
std::string WaitForLastRequest(const Server& server)
{
    for (int i = 0; i < 500 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.Requests().empty() ? "" : server.Requests().back();
}

// Removes a test's folder tree; links are removed, never followed.
inline void RemoveTestTree(const std::string& root)
{
    nftw(
        root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

inline std::vector<std::string>& OpenedPages()
{
    static std::vector<std::string> pages;
    return pages;
}

inline void RecordOpenedPage(const char* address)
{
    OpenedPages().push_back(address);
}

class MakerServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* section : {kMakerServicesSection, "Software", "Settings"})
            ASSERT_TRUE(LUserSettingDeleteSection(section));
        // The user said yes at the first start: the maker's pages behave as
        // they are built. Tests of a no (or of no answer) take it back.
        ASSERT_TRUE(LUserSettingSetString(kMakerServicesSection, "ContactAllowed", "1"));
        OpenedPages().clear();
        previousOpener = LMakerSetPageOpener(RecordOpenedPage);
    }
    void TearDown() override { LMakerSetPageOpener(previousOpener); }

    static void SetHost(LMakerService service, const std::string& host)
    {
        ASSERT_TRUE(LUserSettingSetString(kMakerServicesSection, LMakerServiceSettingName(service), host.c_str()));
    }
    static void Set(const char* section, const char* name, const std::string& value)
    {
        ASSERT_TRUE(LUserSettingSetString(section, name, value.c_str()));
    }

    LMakerPageOpener previousOpener = nullptr;
};
