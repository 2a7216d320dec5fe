# The console strip's test drags its level slider with the button held in the
# display server and plays decks of the real engine on generated tracks (the
# engine tests' kit).
pkg_check_modules(X11TEST REQUIRED IMPORTED_TARGET x11 xtst)
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "DJConsoleGUI")
    target_link_libraries(${t} PRIVATE PkgConfig::X11TEST)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
  endif()
endforeach()
