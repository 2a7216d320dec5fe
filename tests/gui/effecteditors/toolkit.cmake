# The editors' tests run the real GTK under Xvfb, drive the panels through
# their commands and probe what they drew.
include(${CMAKE_SOURCE_DIR}/tests/gui/controls/toolkit.cmake)
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls ${CMAKE_SOURCE_DIR}/tests/gui/window)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls/support/LeakSuppressions.cpp)
endforeach()
