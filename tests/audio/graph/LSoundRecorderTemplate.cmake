# The recorder writes a real WAV file through the WAV sink of audio/formats.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "_LSoundRecorderTemplate$")
    target_link_libraries(${t} PRIVATE vorn_audio_formats)
  endif()
endforeach()
