# MediaVideo_bench decodes, converts and scales video through media input
# beside a plain libavcodec loop, sws_scale and the bare image/processing
# kernels (the peers).
if(TARGET MediaVideo_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORN_MEDIA_VIDEO_PEERS REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
  target_link_libraries(MediaVideo_bench PRIVATE PkgConfig::VORN_MEDIA_VIDEO_PEERS)
endif()
