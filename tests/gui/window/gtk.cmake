# The window tests drive the real GTK (synthetic events, pixel probes) and find
# the program's windows on the X display.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
foreach(t ${VORN_TEST_TARGETS})
  target_link_libraries(${t} PRIVATE PkgConfig::GTK3 PkgConfig::X11)
  set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
    "VORNDJ_PROGRAM=$<TARGET_FILE:vorndj>")
endforeach()
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "ProgramStart")
    add_dependencies(${t} vorndj)
  endif()
endforeach()
