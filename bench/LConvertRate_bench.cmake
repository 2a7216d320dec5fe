# soxr and libsamplerate are the peers of this benchmark only.
if(NOT TARGET PkgConfig::SOXR)
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
endif()
if(NOT TARGET PkgConfig::SAMPLERATE)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
endif()
target_link_libraries(LConvertRate_bench PRIVATE PkgConfig::SOXR PkgConfig::SAMPLERATE)
