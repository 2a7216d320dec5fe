# The open tests share the file-format tests' fixture helpers, and the decoder
# program tests run a fake decoder that records its arguments.
add_executable(vorn-fake-decoder ${CMAKE_CURRENT_SOURCE_DIR}/fake/FakeDecoder.cpp)
set_target_properties(vorn-fake-decoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_options(vorn-fake-decoder PRIVATE ${VORN_WARNINGS})
target_sources(${VORN_TEST_SUPPORT} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats/support/FormatFixtures.cpp)
target_include_directories(${VORN_TEST_SUPPORT} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats)
target_compile_definitions(${VORN_TEST_SUPPORT} PRIVATE VORN_FAKE_DECODER="$<TARGET_FILE:vorn-fake-decoder>")
foreach(target ${VORN_TEST_TARGETS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats)
  target_compile_definitions(${target} PRIVATE VORN_FAKE_DECODER="$<TARGET_FILE:vorn-fake-decoder>")
  add_dependencies(${target} vorn-fake-decoder vorn-decode)
endforeach()
