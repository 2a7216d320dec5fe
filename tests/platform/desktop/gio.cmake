# The real-time broker's test runs a stand-in broker of its own on a private
# bus, through GIO as the program's side does.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "RealtimeKit")
    if(NOT TARGET PkgConfig::GIO)
      pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
    endif()
    target_link_libraries(${t} PRIVATE PkgConfig::GIO)
  endif()
endforeach()
