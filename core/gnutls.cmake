# GnuTLS carries the HTTP client's https requests.
if(NOT TARGET PkgConfig::GNUTLS)
  pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GNUTLS)
