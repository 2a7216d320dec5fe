# The test runs the reviewers' tools from build/bin: build them first.
if(TARGET test_audio_open_ToolPipes)
  foreach(tool vorn-decode vorn-bpm vorn-stretch vorn-image)
    if(TARGET ${tool})
      add_dependencies(test_audio_open_ToolPipes ${tool})
    endif()
  endforeach()
endif()
