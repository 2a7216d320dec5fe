# The Help menu test asks a loopback version server of the core tests.
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "HelpMenu")
    target_link_libraries(${target} PRIVATE test_core_support)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
  endif()
endforeach()
