# The library list actions beside a GtkListStore under a filter and a sort model.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(LibraryListActions_bench PRIVATE PkgConfig::GTK3)
