# The tool test runs build/bin/vorn-decode: build it first.
if(TARGET test_audio_formats_VornDecode AND TARGET vorn-decode)
  add_dependencies(test_audio_formats_VornDecode vorn-decode)
endif()
