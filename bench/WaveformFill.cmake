# WaveformFill_bench reduces the same files over FFmpeg's decoders and
# libsndfile, and paints into a Cairo image surface.
if(TARGET WaveformFill_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORN_WAVEFILL_PEERS REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil sndfile cairo)
  target_link_libraries(WaveformFill_bench PRIVATE PkgConfig::VORN_WAVEFILL_PEERS)
endif()
