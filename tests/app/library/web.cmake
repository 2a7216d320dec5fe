# The web entries of playlists are fetched from a loopback server of the core tests.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "PlayListWeb")
    target_link_libraries(${t} PRIVATE test_core_support)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
  endif()
endforeach()
