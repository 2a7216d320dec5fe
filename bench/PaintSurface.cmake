# PaintSurface_bench draws the same frame through the paint surface and in
# bare Cairo calls.
if(TARGET PaintSurface_bench)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(PaintSurface_bench PRIVATE PkgConfig::CAIRO)
endif()
