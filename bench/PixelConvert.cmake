# PixelConvert_bench converts the same frames with our converters and with
# libswscale (same size, accurate rounding).
if(TARGET PixelConvert_bench)
  if(NOT TARGET PkgConfig::SWSCALE)
    pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale)
  endif()
  if(NOT TARGET PkgConfig::AVUTIL)
    pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
  endif()
  target_link_libraries(PixelConvert_bench PRIVATE PkgConfig::SWSCALE PkgConfig::AVUTIL)
endif()
