# The audio library of the main window is tested on the real main window.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "AudioLibrary|PlaylistCommands|CDImportLibrary")
    target_link_libraries(${t} PRIVATE vorn_app_mainwindow)
  endif()
endforeach()
