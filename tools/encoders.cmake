# The encoder programs of the video writers, beside vorndj in bin/. Each
# links only its codec library.
pkg_check_modules(VORN_LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(VORN_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
target_link_libraries(mp3el2 PRIVATE PkgConfig::VORN_LAME)
target_link_libraries(amrenc2 PRIVATE PkgConfig::VORN_AMRNB)
pkg_check_modules(VORN_X264 REQUIRED IMPORTED_TARGET x264)
target_link_libraries(x264enc8 PRIVATE PkgConfig::VORN_X264)
# The command protocol is shared with the encoder's front end.
target_include_directories(x264enc8 PRIVATE ${CMAKE_SOURCE_DIR}/media/output)
# FFmpeg's own AAC encoder, through the run-time loaded table.
target_link_libraries(aacenc4 PRIVATE vorn_platform_ffmpeg)
