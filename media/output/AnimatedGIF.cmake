# The animated GIF sink is a video sink node that encodes through the image
# library's GIF encoding.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_media_input)
