# FFmpegOutput_bench runs the encoder programs of tools/ and Debian's ffmpeg.
if(TARGET FFmpegOutput_bench)
  target_compile_definitions(FFmpegOutput_bench PRIVATE VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>")
  add_dependencies(FFmpegOutput_bench x264enc8 aacenc4 mp3el2)
endif()
