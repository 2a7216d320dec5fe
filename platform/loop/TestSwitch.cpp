#include "TestSwitch.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

#if defined(VORN_TEST_SWITCHES) && defined(VORN_SWITCHES_BUILD_TREE_DIR)
// Only the build tree's programs: its folder resolved once, as /proc gives
// the running executable's path with links resolved.
bool RunsFromBuildTree()
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = '\0';
    char tree[PATH_MAX];
    if (realpath(VORN_SWITCHES_BUILD_TREE_DIR, tree) == nullptr)
        return false;
    const size_t length = std::strlen(tree);
    return std::strncmp(exe, tree, length) == 0 && exe[length] == '/';
}
#endif

} // namespace

bool TestSwitchesHonoured()
{
#if defined(VORN_TEST_SWITCHES) && defined(VORN_SWITCHES_BUILD_TREE_DIR)
    static const bool honoured = RunsFromBuildTree();
    return honoured;
#else
    return false;
#endif
}

const char* TestSwitch(const char* name)
{
    return TestSwitchesHonoured() ? std::getenv(name) : nullptr;
}

} // namespace platform
