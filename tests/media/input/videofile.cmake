# The video file facade, index, repair and conversion tests also reach the
# writers of media/output (installed into the facade as the program does),
# the encoder programs and the vorn-video tool.
foreach(target test_media_input_LVideoFile test_media_input_LVideoFileIndex test_media_input_LVideoConvert
               test_media_input_VornVideo test_media_input_VVideoRepair)
  target_link_libraries(${target} PRIVATE vorn_media_output)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/media/output/support/MuxPeers.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/media/output)
  target_compile_definitions(${target} PRIVATE VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>"
                                               VORN_VIDEO_TOOL="$<TARGET_FILE:vorn-video>")
  add_dependencies(${target} x264enc8 mp3el2 aacenc4 amrenc2 vorn-video)
endforeach()
