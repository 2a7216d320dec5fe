# The MIDI-file source renders through the synthesiser of platform/midi.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_midi)
