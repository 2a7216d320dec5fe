# The component test signs archives with its own key pair.
if(NOT TARGET PkgConfig::SODIUM)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
target_link_libraries(test_core_LComponent PRIVATE PkgConfig::SODIUM)
