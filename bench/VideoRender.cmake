# VideoRender_bench shows 1080p frames in the render control beside a bare
# GtkGLArea that uploads each with one glTexSubImage2D (the peer).
if(TARGET VideoRender_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  if(NOT TARGET PkgConfig::EPOXY)
    pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  endif()
  target_link_libraries(VideoRender_bench PRIVATE PkgConfig::GTK3 PkgConfig::EPOXY)
endif()
