# VideoConvert_bench runs vorn-video (with the encoder programs beside it)
# and Debian's ffmpeg and ffprobe.
if(TARGET VideoConvert_bench)
  target_compile_definitions(VideoConvert_bench PRIVATE VORN_VIDEO_TOOL="$<TARGET_FILE:vorn-video>")
  add_dependencies(VideoConvert_bench vorn-video x264enc8 mp3el2)
endif()
