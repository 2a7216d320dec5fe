if(NOT TARGET PkgConfig::PORTAUDIO)
  pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0 alsa jack)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::PORTAUDIO)
