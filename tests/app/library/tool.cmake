# The playlist converter's test runs the built program.
if(TARGET test_app_library_VornPlaylist)
  target_compile_definitions(test_app_library_VornPlaylist PRIVATE VORN_PLAYLIST_TOOL="$<TARGET_FILE:vorn-playlist>")
  add_dependencies(test_app_library_VornPlaylist vorn-playlist)
endif()
