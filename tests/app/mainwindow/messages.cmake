# The message test plays decks of the real engine on generated tracks (the
# engine tests' kit) to make one unsafe under Safe Live Mode.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "MainMessages")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
  endif()
endforeach()
