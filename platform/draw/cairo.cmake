# Cairo image surfaces. Kept private: callers see only the opaque surface
# and context types.
if(NOT TARGET PkgConfig::CAIRO)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::CAIRO)
