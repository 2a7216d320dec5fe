# The encoder programs of the video writers, beside vorndj in bin/. Each
# links only its codec library.
pkg_check_modules(VORN_LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(VORN_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
target_link_libraries(mp3el2 PRIVATE PkgConfig::VORN_LAME)
target_link_libraries(amrenc2 PRIVATE PkgConfig::VORN_AMRNB)
