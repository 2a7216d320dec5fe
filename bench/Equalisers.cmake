# FFTW 3 is the FFT equaliser's peer in this benchmark only.
if(NOT TARGET PkgConfig::FFTW)
  pkg_check_modules(FFTW REQUIRED IMPORTED_TARGET fftw3)
endif()
target_link_libraries(Equalisers_bench PRIVATE PkgConfig::FFTW)
