# The output players drive the sound devices of platform/audio.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_audio)
