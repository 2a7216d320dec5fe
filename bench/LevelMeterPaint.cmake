# LevelMeterPaint_bench paints meters into a Cairo image surface and fills the
# same bars in bare Cairo calls.
if(TARGET LevelMeterPaint_bench)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(LevelMeterPaint_bench PRIVATE PkgConfig::CAIRO)
endif()
