# The library's window tests drive the real GTK under Xvfb with the window
# tests' helpers and probe what they drew.
include(${CMAKE_SOURCE_DIR}/tests/gui/controls/toolkit.cmake)
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window)
  target_link_libraries(${t} PRIVATE test_gui_window_support)
endforeach()
