# The pad command tests play clips over decks of the real engine on the null
# output (the engine tests' kit).
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "ClipCommands")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
  endif()
endforeach()
