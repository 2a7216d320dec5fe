# The editors' tests run the real GTK under Xvfb, drive the panels through
# their commands and probe what they drew.
include(${CMAKE_SOURCE_DIR}/tests/gui/controls/toolkit.cmake)
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls ${CMAKE_SOURCE_DIR}/tests/gui/window)
  target_link_libraries(${t} PRIVATE test_gui_controls_support)
endforeach()
# The tests that listen use the console tests' fixtures (tones made by sox)
# and run alone: the real feeder threads must not starve between steps.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "Heard$")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
    set_tests_properties(${t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
