# EqEditorsPaint_bench paints the visual EQ curve and the band EQ sliders into a Cairo image surface and draws
# the same shapes in bare Cairo calls.
if(TARGET EqEditorsPaint_bench)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(EqEditorsPaint_bench PRIVATE PkgConfig::CAIRO)
endif()
