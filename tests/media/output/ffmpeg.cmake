# The FFmpeg writers run the real encoder programs of tools/ and read their
# files back with Debian's ffmpeg and ffprobe.
# The folder's shared helpers (compiled once) run the same encoder program.
target_compile_definitions(${VORN_TEST_SUPPORT} PRIVATE VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>")
foreach(t test_media_output_FFmpegSinkManager test_media_output_FFmpegMultiplexer test_media_output_VideoOutputFile)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>")
    add_dependencies(${t} x264enc8 aacenc4 mp3el2 amrenc2)
  endif()
endforeach()
