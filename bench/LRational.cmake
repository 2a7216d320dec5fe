# Our rescaling against libavutil's.
if(NOT TARGET PkgConfig::AVUTIL)
  pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
endif()
target_link_libraries(LRational_bench PRIVATE PkgConfig::AVUTIL)
