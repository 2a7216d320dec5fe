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
add_dependencies(test_media_output_EncoderPrograms mp3el2 amrenc2)
