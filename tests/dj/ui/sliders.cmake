# The slider tests hold the left button down through the display server's
# test extension while the pointer moves, as a hand on the mouse would.
pkg_check_modules(X11TEST REQUIRED IMPORTED_TARGET x11 xtst)
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "DJPitchSlider|DJSliders|EqualizerRack|DeckInfoWindow|BeatLoopLength")
    target_link_libraries(${t} PRIVATE PkgConfig::X11TEST)
  endif()
endforeach()
# The deck strip's test runs a real deck on a generated track (the engine
# tests' kit).
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "DeckInfoWindow")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
  endif()
endforeach()
