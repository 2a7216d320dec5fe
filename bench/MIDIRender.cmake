# MIDIRender_bench writes its MIDI file with the tests' MIDI file writer.
if(TARGET MIDIRender_bench)
  target_include_directories(MIDIRender_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
endif()
