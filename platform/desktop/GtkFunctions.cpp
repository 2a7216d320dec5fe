#include "GtkFunctions.h"

#include <dlfcn.h>

namespace platform {

namespace {

constexpr const char* kGtkSoname = "libgtk-3.so.0";

bool Load(GtkFunctions& table)
{
    // A program that links GTK itself already has it loaded: this finds the same copy.
    void* library = dlopen(kGtkSoname, RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        return false;
    bool complete = true;
#define VORN_GTK_LOAD(name)                                                                                     \
    table.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                   \
    complete = complete && table.name != nullptr;
    VORN_GTK_FUNCTIONS(VORN_GTK_LOAD)
#undef VORN_GTK_LOAD
    return complete;  // never unloaded: GTK cannot be shut down
}

} // namespace

const GtkFunctions* GtkFunctions::Get()
{
    static GtkFunctions table;
    static const bool loaded = Load(table);
    return loaded ? &table : nullptr;
}

} // namespace platform
