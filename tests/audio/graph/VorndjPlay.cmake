# The test runs build/bin/vorndj and build/bin/vorn-decode: build them first.
if(TARGET test_audio_graph_VorndjPlay AND TARGET vorndj AND TARGET vorn-decode)
  add_dependencies(test_audio_graph_VorndjPlay vorndj vorn-decode)
endif()
