# The paint control's repaint requests beside the toolkit's own queue_draw.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(PaintControl_bench PRIVATE PkgConfig::GTK3)
