# The DJ panels' tests paint and probe pixels as the controls' tests do (Cairo,
# Pango, fontconfig, GTK under Xvfb) and use their test canvas and fonts.
include(${CMAKE_SOURCE_DIR}/tests/gui/controls/toolkit.cmake)
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls ${CMAKE_SOURCE_DIR}/tests/gui/window)
endforeach()
