# The bare libcdio-paranoia loop is the peer of this benchmark.
if(TARGET CDRip_bench)
  if(NOT TARGET PkgConfig::CDIO)
    pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio libcdio_cdda libcdio_paranoia)
  endif()
  target_link_libraries(CDRip_bench PRIVATE PkgConfig::CDIO)
endif()
