#pragma once
// Include in exactly one file of a program (or test program) that brings GTK
// up: GTK, GDK, GLib, Mesa and their helpers keep process-wide allocations for the
// life of the process, which the leak checker is told to leave alone. Only
// sanitizer builds read it.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:libX11.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libdbus-1.so\n"
           // Mesa's drivers behind a GL area (llvmpipe under Xvfb).
           "leak:libGLX_mesa.so\n"
           "leak:libGLdispatch.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libepoxy.so\n";
}
