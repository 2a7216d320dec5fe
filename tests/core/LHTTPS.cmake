# The https tests run their own TLS servers with certificates made at test
# time.
if(NOT TARGET PkgConfig::GNUTLS)
  pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
endif()
target_link_libraries(test_core_LHTTPS PRIVATE PkgConfig::GNUTLS)
