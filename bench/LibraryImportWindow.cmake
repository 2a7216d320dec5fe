# LibraryImportWindow_bench starts vorndj on an X server of its own and pings
# its window.
if(TARGET LibraryImportWindow_bench)
  if(NOT TARGET PkgConfig::X11)
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  endif()
  target_link_libraries(LibraryImportWindow_bench PRIVATE PkgConfig::X11)
  add_dependencies(LibraryImportWindow_bench vorndj)
endif()
