# libsodium checks the signatures of downloaded component archives. It is
# opened on the first check (OnDemandLibrary.h), not linked.
if(NOT TARGET PkgConfig::SODIUM)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
vorn_on_demand_library(SODIUM sodium VORN_SODIUM_SONAME)
