# CompressorCurvePaint_bench paints a curve into a Cairo image surface and draws
# the same shapes in bare Cairo calls.
if(TARGET CompressorCurvePaint_bench)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(CompressorCurvePaint_bench PRIVATE PkgConfig::CAIRO)
endif()
