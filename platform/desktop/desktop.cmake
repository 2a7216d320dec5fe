# GTK headers for the clipboard and the monitors (the library itself is opened
# at run time, GtkFunctions.cpp), GIO for the file manager over D-Bus, libzip's
# headers for reading archives (opened at run time too, ZipArchive.cpp). Kept
# private: nothing above this folder sees their headers, and nothing that links
# this folder loads GTK or libzip.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
if(NOT TARGET PkgConfig::GIO)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
endif()
target_include_directories(${VORN_TARGET} SYSTEM PRIVATE ${GTK3_INCLUDE_DIRS})
target_compile_options(${VORN_TARGET} PRIVATE ${GTK3_CFLAGS_OTHER})
target_include_directories(${VORN_TARGET} SYSTEM PRIVATE ${LIBZIP_INCLUDE_DIRS})
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GIO)
