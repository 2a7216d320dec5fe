# The RAW worker test makes its DNG fixture with libtiff.
if(TARGET test_image_LProcessThread)
  if(NOT TARGET PkgConfig::LIBTIFF_4)
    pkg_check_modules(LIBTIFF_4 REQUIRED IMPORTED_TARGET libtiff-4)
  endif()
  target_link_libraries(test_image_LProcessThread PRIVATE PkgConfig::LIBTIFF_4)
endif()
