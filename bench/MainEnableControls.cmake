# MainEnableControls_bench refreshes the main window's menu bar and, as the
# peer, a stock GtkMenuBar of the same items.
if(TARGET MainEnableControls_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(MainEnableControls_bench PRIVATE PkgConfig::GTK3)
endif()
