# GTK for the clipboard and the monitors, GIO for the file manager over
# D-Bus, libzip for reading archives. Kept private: nothing above this folder
# sees their headers.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
if(NOT TARGET PkgConfig::GIO)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GTK3 PkgConfig::GIO PkgConfig::LIBZIP)
