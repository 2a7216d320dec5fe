# The codec tests compare against libgsm, the reference implementation.
foreach(target test_audio_codecs_LGSMCodec test_audio_codecs_LGSMFiles)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE gsm)
  endif()
endforeach()
