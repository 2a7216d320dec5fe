# libsndfile is the peer of this benchmark only.
if(TARGET PCMRead_bench)
  if(NOT TARGET PkgConfig::SNDFILE)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  endif()
  target_link_libraries(PCMRead_bench PRIVATE PkgConfig::SNDFILE)
endif()
