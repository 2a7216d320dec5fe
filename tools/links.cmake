# The folders each tool uses; the folders below them come along.
target_link_libraries(vorn-decode PRIVATE vorn_media_input)
target_link_libraries(vorn-stretch PRIVATE vorn_audio_effects vorn_audio_open)
target_link_libraries(vorn-bpm PRIVATE vorn_dj_engine)
target_link_libraries(vorn-image PRIVATE vorn_image)
target_link_libraries(vorn-artwork PRIVATE vorn_gui_controls)
# A tool made later links everything until it is listed here.
foreach(t ${VORN_PROGRAM_TARGETS})
  get_target_property(libs ${t} LINK_LIBRARIES)
  if(NOT libs)
    target_link_libraries(${t} PRIVATE vorn_all)
  endif()
endforeach()
