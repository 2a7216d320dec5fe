# The controls are the toolkit layer: they draw with Cairo and Pango, match
# fonts through fontconfig and use GTK for views and pointers. Kept private so
# that folders above see only the controls' own classes.
foreach(pair CAIRO=cairo PANGO=pango PANGOCAIRO=pangocairo FONTCONFIG=fontconfig GTK3=gtk+-3.0)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 var)
  list(GET pair 1 module)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
  endif()
  target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::${var})
endforeach()
# The toolkit's headers are parsed once for the library (see vorn_library_pch).
set_property(TARGET ${VORN_TARGET} APPEND PROPERTY VORN_PCH_EXTRA <gtk/gtk.h>)
