# The stereo pan dialog heard in the whole window: the deck tests' fixture
# (the engine tests' kit), run alone like the other listening tests.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "StereoPanHeard$")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
    set_tests_properties(${t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
