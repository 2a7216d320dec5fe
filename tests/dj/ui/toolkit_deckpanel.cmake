# The deck panel and its cue row run a real deck on a generated track (the
# engine tests' kit) and press buttons through the display server.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "CuePointPanel|DJDeckGUI|DeckTimeDisplay")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
    target_link_libraries(${t} PRIVATE PkgConfig::X11TEST)
  endif()
endforeach()
