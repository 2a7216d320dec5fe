# libsodium checks the signatures of downloaded component archives.
if(NOT TARGET PkgConfig::SODIUM)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::SODIUM)
