# libcdio for drives, images and READ TOC; libcdio-paranoia for audio reads.
if(NOT TARGET PkgConfig::CDIO)
  pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio libcdio_cdda libcdio_paranoia)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::CDIO)
