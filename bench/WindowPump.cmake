# The window pump against a bare turn of the GLib context it runs on.
if(NOT TARGET PkgConfig::GLIB)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
endif()
target_link_libraries(WindowPump_bench PRIVATE PkgConfig::GLIB)
