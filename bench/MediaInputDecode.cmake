# MediaInputDecode_bench decodes through media input and through a plain
# libavcodec + libswresample loop linked directly (the peer).
if(TARGET MediaInputDecode_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORN_MEDIA_INPUT_PEERS REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample)
  target_link_libraries(MediaInputDecode_bench PRIVATE PkgConfig::VORN_MEDIA_INPUT_PEERS)
endif()
