# RtMidi (ALSA sequencer and JACK MIDI) for the input sources.
if(NOT TARGET PkgConfig::RTMIDI)
  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::RTMIDI)
