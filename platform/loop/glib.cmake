if(NOT TARGET PkgConfig::GLIB)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GLIB)
