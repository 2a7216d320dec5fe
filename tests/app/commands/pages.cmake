# The preference pages and the MIDI learn dialogs run the real GTK under Xvfb
# with the window tests' helpers.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "HotKeysPage$|MidiControlPage$|MidiLearn")
    target_link_libraries(${t} PRIVATE PkgConfig::GTK3 vorn_test_screenshot)
    target_link_libraries(${t} PRIVATE test_gui_window_support)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window)
  endif()
endforeach()
