# The multiplexer tests feed real H.264 from the encoder program of tools/
# and read their files back with Debian's ffmpeg, ffprobe and tstools.
foreach(t test_media_output_LMultiplexerAVI test_media_output_LMultiplexerTS test_media_output_NativeSinkManager)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE VORN_ENCODER_PROGRAMS="$<TARGET_FILE_DIR:x264enc8>")
    add_dependencies(${t} x264enc8 mp3el2)
  endif()
endforeach()
