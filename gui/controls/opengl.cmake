# OpenGL through libepoxy, the loader GTK itself uses for its GL areas.
if(NOT TARGET PkgConfig::EPOXY)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::EPOXY)
