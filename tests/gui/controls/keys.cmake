# Tests that type into fields send keys with the window tests' helpers.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "EditSliders")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window)
  endif()
endforeach()
