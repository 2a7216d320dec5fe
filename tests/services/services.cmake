# The loopback HTTP server, test folders and job of the core tests serve the
# maker services' tests too.
foreach(t ${VORN_TEST_TARGETS})
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/support/LTestHTTPServer.cpp)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
endforeach()
# The installer's tests start the program itself in installer mode.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "LInstaller")
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "VORNDJ_PROGRAM=$<TARGET_FILE:vorndj>")
    add_dependencies(${t} vorndj)
  endif()
endforeach()
# The About box's test drives the real toolkit and takes its turn on the
# test display.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "LAboutBox")
    if(NOT TARGET PkgConfig::GTK3)
      pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
    endif()
    target_link_libraries(${t} PRIVATE PkgConfig::GTK3 vorn_test_screenshot)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui/window)
    set_property(TEST ${t} PROPERTY RESOURCE_LOCK test_display)
  endif()
endforeach()
