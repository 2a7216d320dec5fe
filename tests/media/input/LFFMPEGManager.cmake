# A stand-in libswscale built beside the test (see stub/StubSwscale.c).
add_library(vorn_test_stub_swscale SHARED ${CMAKE_CURRENT_SOURCE_DIR}/stub/StubSwscale.c)
set_target_properties(vorn_test_stub_swscale PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/stub)
add_dependencies(test_media_input_LFFMPEGManager vorn_test_stub_swscale)
target_compile_definitions(test_media_input_LFFMPEGManager PRIVATE
  VORN_STUB_SWSCALE="$<TARGET_FILE:vorn_test_stub_swscale>")
