# The list view's fill, draw and sort beside a bare GtkListStore with GtkTreeSortable.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(ListView_bench PRIVATE PkgConfig::GTK3)
