# MP3Decode_bench decodes the same files with our decoder, libmpg123 and
# FFmpeg's decoder (one thread each).
if(TARGET MP3Decode_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORN_MP3_PEERS REQUIRED IMPORTED_TARGET libmpg123 libavcodec libavformat libavutil)
  target_link_libraries(MP3Decode_bench PRIVATE PkgConfig::VORN_MP3_PEERS)
endif()
