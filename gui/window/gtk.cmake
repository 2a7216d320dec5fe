# The window framework is the toolkit layer: it links GTK 3 itself, and is the
# only library (with gui/controls) whose users see its headers' effects.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GTK3)
