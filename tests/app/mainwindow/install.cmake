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
# It signs components as the maker would, with a key of its own.
if(TARGET test_app_mainwindow_DesktopInstall)
  if(NOT TARGET PkgConfig::SODIUM)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  endif()
  target_link_libraries(test_app_mainwindow_DesktopInstall PRIVATE PkgConfig::SODIUM test_core_support)
  target_include_directories(test_app_mainwindow_DesktopInstall PRIVATE ${CMAKE_SOURCE_DIR}/tests/core
                             ${CMAKE_SOURCE_DIR}/tools)
  # The soname the program loads, to ask for its failure.
  set(VORN_TARGET test_app_mainwindow_DesktopInstall)
  vorn_on_demand_library(SODIUM sodium VORN_SODIUM_SONAME)
endif()
