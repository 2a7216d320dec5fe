# The main window holds the audio library and its panel.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_app_library)
