# The bridge test draws with Cairo itself, as the controls will.
if(TARGET test_image_LCGImageRefReader)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(test_image_LCGImageRefReader PRIVATE PkgConfig::CAIRO)
endif()
