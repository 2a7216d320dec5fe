# LibraryImportWindow_bench starts vorndj on an X server of its own and pings
# its window, and types into it through XTest.
if(TARGET LibraryImportWindow_bench)
  if(NOT TARGET PkgConfig::XTST)
    pkg_check_modules(XTST REQUIRED IMPORTED_TARGET x11 xtst)
  endif()
  target_link_libraries(LibraryImportWindow_bench PRIVATE PkgConfig::XTST)
  add_dependencies(LibraryImportWindow_bench vorndj)
endif()
