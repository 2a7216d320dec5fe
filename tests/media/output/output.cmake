# The pipe tests drive a scripted fake encoder program.
add_executable(vorn-fake-sound-encoder ${CMAKE_CURRENT_SOURCE_DIR}/fake/FakeSoundEncoder.cpp)
set_target_properties(vorn-fake-sound-encoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_options(vorn-fake-sound-encoder PRIVATE ${VORN_WARNINGS})
target_compile_definitions(test_media_output_LSoundEncoderPipe PRIVATE
  VORN_FAKE_SOUND_ENCODER="$<TARGET_FILE:vorn-fake-sound-encoder>")
add_dependencies(test_media_output_LSoundEncoderPipe vorn-fake-sound-encoder)

# The real encoder programs, run from where the build puts them.
target_compile_definitions(test_media_output_EncoderPrograms PRIVATE
  VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:mp3el2>")
add_dependencies(test_media_output_EncoderPrograms mp3el2 amrenc2 aacenc4)

# The H.264 protocol tests drive a fake encoder program; the real one from
# tools/ is checked by decoding what it wrote.
add_executable(vorn-fake-h264-encoder ${CMAKE_CURRENT_SOURCE_DIR}/fake/FakeH264Encoder.cpp)
set_target_properties(vorn-fake-h264-encoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_options(vorn-fake-h264-encoder PRIVATE ${VORN_WARNINGS})
target_include_directories(vorn-fake-h264-encoder PRIVATE ${CMAKE_SOURCE_DIR}/media/output)
target_compile_definitions(test_media_output_LVideoEncoderH264 PRIVATE
  VORN_FAKE_H264_ENCODER="$<TARGET_FILE:vorn-fake-h264-encoder>"
  VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>")
add_dependencies(test_media_output_LVideoEncoderH264 vorn-fake-h264-encoder x264enc8)
