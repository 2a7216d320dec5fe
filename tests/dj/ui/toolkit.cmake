# The DJ panels' tests paint on Cairo image surfaces and probe pixels with the
# controls' test canvas, fonts pinned as in the controls' tests, and drive
# windows under Xvfb.
foreach(pair CAIRO=cairo PANGOCAIRO=pangocairo FONTCONFIG=fontconfig GTK3=gtk+-3.0)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 var)
  list(GET pair 1 module)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
  endif()
  foreach(t ${VORN_TEST_TARGETS})
    target_link_libraries(${t} PRIVATE PkgConfig::${var})
  endforeach()
endforeach()
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls)
endforeach()
