# GSM_bench runs our GSM 06.10 codec and libgsm side by side on the same
# speech-like signal (the generator is shared with the codec tests).
if(TARGET GSM_bench)
  target_link_libraries(GSM_bench PRIVATE gsm)
  target_include_directories(GSM_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/codecs)
endif()
