# The background bench draws with Cairo itself.
if(NOT TARGET PkgConfig::CAIRO)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
endif()
target_link_libraries(PaintBackground_bench PRIVATE PkgConfig::CAIRO)
