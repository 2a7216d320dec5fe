#pragma once
// Environment variables that only the tests use to move what the program
// reaches outside itself (its resources, the system folders, the desktop's
// opener, libraries that fail on purpose). They exist in builds configured
// with VORN_TEST_SWITCHES, and even there only for programs that run from
// the build tree: an installed copy (cmake --install) and a build without
// the option ignore them, so a user's environment cannot redirect them.

namespace platform {

// The variable's value when test switches are honoured here and it is set,
// else nullptr.
const char* TestSwitch(const char* name);

// True when this program honours test switches at all.
bool TestSwitchesHonoured();

} // namespace platform
