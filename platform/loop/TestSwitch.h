#pragma once
// Environment variables that only the tests use to move what the program
// reaches outside itself (its resources, the system folders, the desktop's
// opener, libraries that fail on purpose). They exist in builds configured
// with VORN_TEST_SWITCHES, and even there only for programs that run from
// the build tree: an installed copy (cmake --install) and a build without
// the option ignore them, so a user's environment cannot redirect them.

namespace platform {

constexpr const char* kResourcesSwitch = "VORN_RESOURCES_DIR";      // the resources folder
constexpr const char* kSystemRootSwitch = "VORN_SYSTEM_ROOT";       // prefix of the system's files
constexpr const char* kDesktopOpenerSwitch = "VORN_DESKTOP_OPENER"; // the program that opens pages
constexpr const char* kUnloadableSwitch = "VORN_UNLOADABLE_LIBRARIES"; // sonames that fail to load
constexpr const char* kTestSwitches[] = {kResourcesSwitch, kSystemRootSwitch, kDesktopOpenerSwitch,
                                         kUnloadableSwitch};

// The variable's value when test switches are honoured here and it is set,
// else nullptr.
const char* TestSwitch(const char* name);

// True when this program honours test switches at all.
bool TestSwitchesHonoured();

} // namespace platform
