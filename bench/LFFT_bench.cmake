# FFTW 3 is the peer of this benchmark only.
if(NOT TARGET PkgConfig::FFTW)
  pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3)
endif()
target_link_libraries(LFFT_bench PRIVATE PkgConfig::FFTW)
