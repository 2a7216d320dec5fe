# The library panel's fill and BPM sort beside a bare GtkListStore.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(LibraryPanel_bench PRIVATE PkgConfig::GTK3)
