# The temporary-folder helper of the core tests builds the zip fixtures here too.
foreach(t ${VORN_TEST_TARGETS})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
endforeach()
