# DeckClockPaint_bench paints the clock into a Cairo image surface and draws a
# GtkScale of the same size off screen.
if(TARGET DeckClockPaint_bench)
  foreach(pair CAIRO=cairo GTK3=gtk+-3.0)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 var)
    list(GET pair 1 module)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
    endif()
    target_link_libraries(DeckClockPaint_bench PRIVATE PkgConfig::${var})
  endforeach()
endif()
