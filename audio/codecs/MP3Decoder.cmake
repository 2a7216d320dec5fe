# The MP3 decoder is on the real-time path and its tests decode many files:
# its sources are built optimised in every tree (sanitizers stay on). Its AVX2
# paths may fuse multiplications with additions (the baseline has no fused
# instruction, so only those paths change).
file(GLOB vorn_mp3_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LMP3*.cpp)
set_source_files_properties(${vorn_mp3_sources} PROPERTIES COMPILE_OPTIONS "-O2;-ffp-contract=fast")
