# The playlist converter's test runs the built program.
foreach(t test_app_library_VornPlaylist test_app_library_PlaylistCommands)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE VORN_PLAYLIST_TOOL="$<TARGET_FILE:vorn-playlist>")
    add_dependencies(${t} vorn-playlist)
  endif()
endforeach()
# The CD ripper's test runs the built program.
if(TARGET test_app_library_VornCdrip)
  target_compile_definitions(test_app_library_VornCdrip PRIVATE VORN_CDRIP_TOOL="$<TARGET_FILE:vorn-cdrip>")
  add_dependencies(test_app_library_VornCdrip vorn-cdrip)
endif()
