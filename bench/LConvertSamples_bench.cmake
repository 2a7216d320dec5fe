# libsndfile is the peer of this benchmark only.
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()
target_link_libraries(LConvertSamples_bench PRIVATE PkgConfig::SNDFILE)
