# The render control tests run the real GTK with Mesa's OpenGL under Xvfb and
# take turns on the test display with the window tests.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "LVideoRenderGL$")
    target_link_libraries(${t} PRIVATE PkgConfig::GTK3 vorn_test_screenshot)
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window/support/LeakSuppressions.cpp)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/controls)
    set_property(TEST ${t} PROPERTY RESOURCE_LOCK test_display)
  endif()
endforeach()
