# The real-source tests send through RtMidi as a second client would.
if(NOT TARGET PkgConfig::RTMIDI)
  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
endif()
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "RtMidi")
    target_link_libraries(${t} PRIVATE PkgConfig::RTMIDI)
  endif()
endforeach()
