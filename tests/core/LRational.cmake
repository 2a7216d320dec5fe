# The rescaling is checked against libavutil's on random inputs.
if(NOT TARGET PkgConfig::AVUTIL)
  pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET libavutil)
endif()
target_link_libraries(test_core_LRational PRIVATE PkgConfig::AVUTIL)
