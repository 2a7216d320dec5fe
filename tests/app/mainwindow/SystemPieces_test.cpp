// Pieces of the system the program relies on without linking them (the
// toolkit's SVG image loader, the trusted certificates of https): when they
// are missing, the window says at start what to install. In a process of its
// own: the toolkit reads its list of image loaders once per process.
#include "AudioDevice.h"
#include "LImageLoaders.h"
#include "LTLSSession.h"
#include "TempPath.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(SystemPieces, AMissingSvgLoaderAndTrustStoreAreToldInTheWindowWithThePackages)
{
    std::string folder = testsupport::TempPattern("system-pieces");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The toolkit's list of image loaders, and a trust file, both empty: as
    // on a machine without those packages.
    const std::string loaders = folder + "/loaders.cache";
    const std::string trust = folder + "/trust.pem";
    std::ofstream(loaders).flush();
    std::ofstream(trust).flush();
    setenv("GDK_PIXBUF_MODULE_FILE", loaders.c_str(), 1);
    REQUIRE_GUI();
    ASSERT_FALSE(LCanLoadSvgImages()) << "the toolkit read its image loaders before the test emptied them";
    LTLSSetTrustFile(trust.c_str());
    platform::AudioDevices::SetHardwareEnabled(false);
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_EQ(main.GetSettingsProblems().Shown().size(), 1u);
        const std::string told = main.GetSettingsProblems().Shown()[0];
        EXPECT_NE(told.find("install librsvg2-common"), std::string::npos) << told;
        EXPECT_NE(told.find("no trusted certificate in " + trust), std::string::npos) << told;
        EXPECT_TRUE(main.GetInfoBar().IsShown());
        EXPECT_STREQ(main.GetInfoBar().GetMessage(), told.c_str());
        main.Quit();
    }
    platform::AudioDevices::SetHardwareEnabled(true);
    LTLSSetTrustFile("");
    unsetenv("GDK_PIXBUF_MODULE_FILE");
    unlink(loaders.c_str());
    unlink(trust.c_str());
    rmdir(folder.c_str());
}

} // namespace
