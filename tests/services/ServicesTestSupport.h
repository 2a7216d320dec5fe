#pragma once
// What the maker-services tests share: the settings they read start empty,
// and the pages the services open are recorded instead of reaching a browser.

#include "LMakerServices.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
