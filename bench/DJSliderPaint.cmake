# DJSliderPaint_bench paints the sliders into a Cairo image surface and draws
# GtkScales of the same sizes off screen (GTK brings Cairo).
if(TARGET DJSliderPaint_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(DJSliderPaint_bench PRIVATE PkgConfig::GTK3)
endif()
