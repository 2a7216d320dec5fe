# The media-input tests share the file-format and open tests' fixture helpers.
foreach(target ${VORN_TEST_TARGETS})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats/support/FormatFixtures.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/audio/open/support/OpenTestSupport.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats ${CMAKE_SOURCE_DIR}/tests/audio/open)
  target_compile_definitions(${target} PRIVATE VORN_FAKE_DECODER="$<TARGET_FILE:vorn-fake-decoder>")
endforeach()
