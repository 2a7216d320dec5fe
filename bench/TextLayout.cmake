# TextLayout_bench draws the same texts through the paint surface (a new
# Pango layout per call) and through one reused Pango layout.
if(TARGET TextLayout_bench)
  foreach(pair CAIRO=cairo PANGOCAIRO=pangocairo)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 var)
    list(GET pair 1 module)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
    endif()
    target_link_libraries(TextLayout_bench PRIVATE PkgConfig::${var})
  endforeach()
endif()
