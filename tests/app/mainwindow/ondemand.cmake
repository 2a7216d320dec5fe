# The window test of a feature whose library cannot be loaded names the
# libraries by the sonames the program opens.
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "MissingLibraries")
    pkg_check_modules(VORN_TEST_GNUTLS REQUIRED gnutls)
    pkg_check_modules(VORN_TEST_CDIO REQUIRED libcdio)
    set(VORN_TARGET ${target})
    vorn_on_demand_library(VORN_TEST_GNUTLS gnutls VORN_GNUTLS_SONAME)
    vorn_on_demand_library(VORN_TEST_CDIO cdio VORN_CDIO_SONAME)
  endif()
endforeach()
