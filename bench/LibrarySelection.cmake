# The library selection beside a bare GtkListStore selection.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(LibrarySelection_bench PRIVATE PkgConfig::GTK3)
