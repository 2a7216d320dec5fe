# Multiplex_bench writes the same packets through our AVI and transport
# stream multiplexers and through libavformat's avi and mpegts muxers.
if(TARGET Multiplex_bench)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORN_MUX_PEERS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  target_link_libraries(Multiplex_bench PRIVATE PkgConfig::VORN_MUX_PEERS)
endif()
