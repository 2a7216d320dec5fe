# The tool test runs build/bin/vorn-stretch: build it first.
if(TARGET test_audio_effects_VornStretch AND TARGET vorn-stretch)
  add_dependencies(test_audio_effects_VornStretch vorn-stretch)
endif()
