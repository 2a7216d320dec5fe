# The bridge test draws with Cairo itself, as the controls will.
if(TARGET test_image_LPlatformImageReader)
  if(NOT TARGET PkgConfig::CAIRO)
    pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  endif()
  target_link_libraries(test_image_LPlatformImageReader PRIVATE PkgConfig::CAIRO)
endif()
