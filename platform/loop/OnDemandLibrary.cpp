/*
 * Loads shared libraries at run time and turns a failed load or lookup into a readable message.
 * The caller's error text carries the cause from opening or resolving to the report, which
 * prefixes the feature and passes it to one process-wide handler. Messages reported while no
 * handler is set wait in a list under the handler's mutex.
 */
#include "OnDemandLibrary.h"

#include "TestSwitch.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

bool ListedAsUnloadable(const char* soname)
{
    const char* list = TestSwitch(kUnloadableSwitch);
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(soname);
    // Whole items between colons must match: in "liba.so.1:libb.so", "liba.so" differs in length
    // (7 against 9) and is not listed.
    for (const char* at = list; *at != 0;) {
        const char* end = std::strchr(at, ':');
        const size_t item = end ? size_t(end - at) : std::strlen(at);
        if (item == length && std::strncmp(at, soname, length) == 0)
            return true;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return false;
}

std::mutex gFailureMutex;
std::function<void(const std::string&)> gFailureHandler;
std::vector<std::string> gUndelivered;

} // namespace

bool OpenOnDemand(const char* soname, void*& handle, std::string& error)
{
    handle = nullptr;
    if (ListedAsUnloadable(soname)) {
        error = std::string(soname) + " cannot be loaded (it is not installed)";
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = std::string(soname) + " cannot be loaded (" + (why ? why : "unknown error") + ")";
        return false;
    }
    return true;
}

bool ResolveOnDemand(void* handle, const char* name, void*& function, std::string& error)
{
    function = handle ? dlsym(handle, name) : nullptr;
    // Keeps the first cause when several lookups share one error text.
    if (function == nullptr && error.empty())
        error = std::string("the installed library lacks ") + name;
    return function != nullptr;
}

bool ReportOnDemand(const char* feature, bool loaded, std::string& error)
{
    if (loaded)
        return true;
    error = std::string(feature) + " is not available: " + error;
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(gFailureMutex);
        if (!gFailureHandler) {
            gUndelivered.push_back(error);
            return false;
        }
        // Copied so it runs unlocked: a handler that reports again would otherwise deadlock on
        // this mutex.
        handler = gFailureHandler;
    }
    handler(error);
    return false;
}

void SetOnDemandFailureHandler(std::function<void(const std::string&)> handler)
{
    std::vector<std::string> waiting;
    {
        std::lock_guard<std::mutex> lock(gFailureMutex);
        gFailureHandler = handler;
        // An empty handler leaves the messages waiting for the next one.
        if (handler)
            waiting.swap(gUndelivered);
    }
    for (const std::string& text : waiting)
        handler(text);
}

} // namespace platform
