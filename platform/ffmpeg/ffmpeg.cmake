# Only the headers: the libraries are opened at run time (FFmpegLibrary.cpp).
if(NOT TARGET PkgConfig::FFMPEG_HEADERS)
  pkg_check_modules(FFMPEG_HEADERS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale)
endif()
target_include_directories(${VORN_TARGET} SYSTEM PUBLIC ${FFMPEG_HEADERS_INCLUDE_DIRS})
