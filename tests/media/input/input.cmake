# The media-input tests share the file-format and open tests' fixture helpers.
foreach(target ${VORN_TEST_TARGETS})
  target_link_libraries(${target} PRIVATE test_audio_open_support)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats ${CMAKE_SOURCE_DIR}/tests/audio/open)
  target_compile_definitions(${target} PRIVATE VORN_FAKE_DECODER="$<TARGET_FILE:vorn-fake-decoder>")
endforeach()

# The framing tests run a fake decoder program; the round trips run the real
# ones from tools/ and encode AMR fixtures with the AMR library.
add_executable(vorn-fake-pipe-decoder ${CMAKE_CURRENT_SOURCE_DIR}/fake/FakePipeDecoder.cpp)
set_target_properties(vorn-fake-pipe-decoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_options(vorn-fake-pipe-decoder PRIVATE ${VORN_WARNINGS})
find_library(VORN_TEST_AMRNB_LIBRARY opencore-amrnb REQUIRED)
target_compile_definitions(test_media_input_LSoundDecoder PRIVATE
  VORN_FAKE_PIPE_DECODER="$<TARGET_FILE:vorn-fake-pipe-decoder>"
  VORN_DECODER_PROGRAMS="$<TARGET_FILE_DIR:amrdec2>")
target_link_libraries(test_media_input_LSoundDecoder PRIVATE ${VORN_TEST_AMRNB_LIBRARY})
add_dependencies(test_media_input_LSoundDecoder vorn-fake-pipe-decoder amrdec2 aacdec3 a52dec3)
