#pragma once
// The codec libraries are opened on first use, not linked: a program that
// never reads or writes a format never maps its library, nor the libraries
// that one needs in turn (TIFF alone brings six), so the tools start quickly.
// Each codec keeps a table of the entry points it calls, filled once:
//
//     #define PNG_FUNCTIONS(X) X(png_create_read_struct) X(png_read_row)
//     struct PngLibrary { PNG_FUNCTIONS(VORN_CODEC_MEMBER) bool loaded = false; };
//     library.loaded = codeclibrary::Open(soname, handle) PNG_FUNCTIONS(VORN_CODEC_RESOLVE);
//
// A library that is absent or lacks an entry point leaves its table not
// loaded, and only that format fails.

#include <dlfcn.h>

namespace codeclibrary {

// The library by its soname (the one the build was made against); false
// when it cannot be opened.
inline bool Open(const char* soname, void*& handle)
{
    handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
}

template <class Function>
bool Resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace codeclibrary

#define VORN_CODEC_MEMBER(name) decltype(&::name) name = nullptr;
#define VORN_CODEC_RESOLVE(name) &&codeclibrary::Resolve(handle, #name, library.name)
