# The engine's dialogs are driven like the window tests (the real GTK under
# Xvfb) on the open tests' fixtures: their scratch folders and the fake
# decoder program.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
foreach(target ${VORN_TEST_TARGETS})
  target_link_libraries(${target} PRIVATE PkgConfig::GTK3)
  target_link_libraries(${target} PRIVATE test_audio_open_support test_gui_window_support)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/formats ${CMAKE_SOURCE_DIR}/tests/audio/open
                                               ${CMAKE_SOURCE_DIR}/tests/gui/window)
  target_compile_definitions(${target} PRIVATE VORN_FAKE_DECODER="$<TARGET_FILE:vorn-fake-decoder>")
  add_dependencies(${target} vorn-fake-decoder)
endforeach()
