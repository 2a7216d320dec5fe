# The output players drive the sound devices of platform/audio and report to
# the main thread through the application event loop.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_audio vorn_platform_loop)
