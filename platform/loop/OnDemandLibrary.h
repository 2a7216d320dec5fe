#pragma once
// Libraries that only one feature needs are opened when that feature is
// first used, not linked: the program then maps and relocates them (and the
// libraries they pull in: GnuTLS alone brings seven) only if the user asks
// for the feature, and the main window shows sooner. Each user keeps a table
// of the entry points it calls, filled once:
//
//     #define TLS_FUNCTIONS(X) X(gnutls_init) X(gnutls_deinit)
//     struct TlsLibrary { TLS_FUNCTIONS(VORN_ON_DEMAND_MEMBER) };
//     ok = platform::ReportOnDemand("HTTPS downloads",
//              platform::OpenOnDemand(soname, handle, error) TLS_FUNCTIONS(VORN_ON_DEMAND_RESOLVE), error);
//
// A library that cannot be opened, or lacks an entry point, leaves its
// feature unavailable with a sentence saying which library and why, which
// the window shows; the rest of the program works on.

#include <dlfcn.h>
#include <functional>
#include <string>

namespace platform {

// Opens the library by its soname (the one the build was made against).
// False, with the reason in error, when it cannot be opened. The sonames
// listed in VORN_UNLOADABLE_LIBRARIES (separated by ':') fail as if absent,
// so that tests see what a machine without the package sees (a test
// switch: TestSwitch.h).
bool OpenOnDemand(const char* soname, void*& handle, std::string& error);

// Fills function from the library; false (and error set) when it is missing.
bool ResolveOnDemand(void* handle, const char* name, void*& function, std::string& error);

template <class Function>
bool ResolveOnDemand(void* handle, const char* name, Function& function, std::string& error)
{
    void* found = nullptr;
    const bool ok = ResolveOnDemand(handle, name, found, error);
    function = reinterpret_cast<Function>(found);
    return ok;
}

// Passes loaded through. When false, error becomes the sentence the user
// reads ("<feature> is not available: <why>") and goes to the failure
// handler.
bool ReportOnDemand(const char* feature, bool loaded, std::string& error);

// Where those sentences go (the main window shows them); called on the
// thread that failed. Sentences from before a handler was set are passed to
// it when it is set. An empty handler stops the delivery.
void SetOnDemandFailureHandler(std::function<void(const std::string&)> handler);

} // namespace platform

#define VORN_ON_DEMAND_MEMBER(name) decltype(&::name) name = nullptr;
#define VORN_ON_DEMAND_RESOLVE(name) &&platform::ResolveOnDemand(handle, #name, table.name, error)
