# DeckPanelPaint_bench draws the panel's view off screen and builds the same
# area of GTK widgets for comparison.
if(TARGET DeckPanelPaint_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(DeckPanelPaint_bench PRIVATE PkgConfig::GTK3)
endif()
