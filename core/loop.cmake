# Main-thread delivery and the event pump of waiting jobs run on the
# application event loop.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_loop)
