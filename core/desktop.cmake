target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_desktop)
