# The Controller page links to the recommended-hardware page below the
# maker's web site setting.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_services)
