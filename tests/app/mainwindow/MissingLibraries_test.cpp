// Features whose library is opened on first use, in a process of their own
// (a library is tried once per process): when the library cannot be loaded
// the window tells which feature and which library, once, and the feature
// fails as it would without the package.
#include "AudioDevice.h"
#include "CDDrives.h"
#include "LProcessInterfaceVoid.h"
#include "LTLSSession.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

TEST(MissingLibraries, AFeatureWhoseLibraryCannotBeLoadedIsToldOnceInTheWindow)
{
    REQUIRE_GUI();
    platform::AudioDevices::SetHardwareEnabled(false);
    setenv("VORN_UNLOADABLE_LIBRARIES", VORN_GNUTLS_SONAME ":" VORN_CDIO_SONAME, 1);
    {
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        struct Case {
            const char* feature;
            const char* told;
        } cases[] = {
            { "https", "HTTPS is not available: " VORN_GNUTLS_SONAME " cannot be loaded (it is not installed)" },
            { "CD drives", "CD import is not available: " VORN_CDIO_SONAME " cannot be loaded (it is not installed)" },
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].feature);
            if (i == 0) {
                LProcessInterfaceVoid job;
                LTLSSession tls;
                EXPECT_EQ(tls.ProcessHandshake(job, -1, "localhost", 100), kProcessFailed);
                EXPECT_EQ(tls.error(), std::string("TLS: ") + cases[i].told);
            } else {
                EXPECT_TRUE(CDListDrives(8).empty());
            }
            RunLoopUntil([] { return false; }, 100);
            ASSERT_EQ(main.GetSettingsProblems().Shown().size(), i + 1);
            EXPECT_EQ(main.GetSettingsProblems().Shown()[i], cases[i].told);
            EXPECT_TRUE(main.GetInfoBar().IsShown());
            EXPECT_STREQ(main.GetInfoBar().GetMessage(), cases[i].told);
            // Put away, as a click does: the next note has the bar.
            main.GetInfoBar().Hide();
        }
        // Asked again, the features fail again without a second message.
        EXPECT_TRUE(CDListDrives(8).empty());
        LProcessInterfaceVoid job;
        LTLSSession tls;
        EXPECT_EQ(tls.ProcessHandshake(job, -1, "localhost", 100), kProcessFailed);
        RunLoopUntil([] { return false; }, 100);
        EXPECT_EQ(main.GetSettingsProblems().Shown().size(), std::size(cases));
        main.Quit();
    }
    unsetenv("VORN_UNLOADABLE_LIBRARIES");
    platform::AudioDevices::SetHardwareEnabled(true);
}

} // namespace
