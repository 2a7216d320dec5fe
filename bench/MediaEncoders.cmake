# MediaEncoders_bench runs libx264 in process beside the x264enc8 route, and
# needs the encoder programs built beside it.
if(TARGET MediaEncoders_bench)
  pkg_check_modules(VORN_BENCH_X264 REQUIRED IMPORTED_TARGET x264)
  target_link_libraries(MediaEncoders_bench PRIVATE PkgConfig::VORN_BENCH_X264)
  add_dependencies(MediaEncoders_bench x264enc8 mp3el2 aacenc4)
endif()
