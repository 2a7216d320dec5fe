# The choice dialog's command links are drawn by the controls layer.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "ChoiceDialog")
    target_link_libraries(${t} PRIVATE vorn_gui_controls)
  endif()
endforeach()
