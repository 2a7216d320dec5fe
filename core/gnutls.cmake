# GnuTLS carries the HTTP client's https requests. It is opened on the first
# one (OnDemandLibrary.h), not linked: only its headers and soname are used.
if(NOT TARGET PkgConfig::GNUTLS)
  pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
endif()
vorn_on_demand_library(GNUTLS gnutls VORN_GNUTLS_SONAME)
