# The preferences pages run in the real GTK under Xvfb, on the null sound
# devices.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "Prefs")
    target_link_libraries(${target} PRIVATE PkgConfig::GTK3 vorn_test_screenshot vorn_platform_audio)
    target_link_libraries(${target} PRIVATE test_gui_window_support)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window)
  endif()
endforeach()
