# ImageScale_bench scales the same frames with our scalers and with
# libswscale's bilinear and fast-bilinear modes.
if(TARGET ImageScale_bench)
  if(NOT TARGET PkgConfig::SWSCALE)
    pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale)
  endif()
  if(NOT TARGET PkgConfig::AVUTIL)
    pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
  endif()
  target_link_libraries(ImageScale_bench PRIVATE PkgConfig::SWSCALE PkgConfig::AVUTIL)
endif()
