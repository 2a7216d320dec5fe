# DeckClockPaint_bench paints the clock into a Cairo image surface and draws a
# GtkScale of the same size off screen (GTK brings Cairo).
if(TARGET DeckClockPaint_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(DeckClockPaint_bench PRIVATE PkgConfig::GTK3)
endif()
