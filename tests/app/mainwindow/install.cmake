# The install test runs `cmake --install` of this tree: everything installed
# must be built first, and it reads the window's class and icon off X11.
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "DesktopInstall")
    get_property(tools GLOBAL PROPERTY VORN_TOOL_TARGETS)
    get_property(helpers GLOBAL PROPERTY VORN_HELPER_TARGETS)
    add_dependencies(${target} vorndj ${tools} ${helpers})
    find_package(X11 REQUIRED)
    target_link_libraries(${target} PRIVATE X11::X11)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "VORN_CMAKE_COMMAND=${CMAKE_COMMAND}")
  endif()
endforeach()
