# RtMidi (ALSA sequencer and JACK MIDI) for the input sources.
if(NOT TARGET PkgConfig::RTMIDI)
  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
endif()
# libjack itself only to ask whether a server runs, quietly.
if(NOT TARGET PkgConfig::JACK)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::RTMIDI PkgConfig::JACK)
