# The preferences sheet: its pages use the controls (level meter, dB field),
# the sound devices and the encoder check.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_gui_controls vorn_audio_open vorn_audio_graph)
