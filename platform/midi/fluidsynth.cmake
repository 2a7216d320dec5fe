if(NOT TARGET PkgConfig::FLUIDSYNTH)
  pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::FLUIDSYNTH)
