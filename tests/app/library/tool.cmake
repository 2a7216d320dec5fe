# The playlist converter's test runs the built program.
foreach(t test_app_library_VornPlaylist test_app_library_PlaylistCommands)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE VORN_PLAYLIST_TOOL="$<TARGET_FILE:vorn-playlist>")
    add_dependencies(${t} vorn-playlist)
  endif()
endforeach()
