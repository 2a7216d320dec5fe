# The start-up tests also run the program itself (SIGTERM while it runs, and
# SIGKILL).
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "MainDialogStartup|ProgramKill")
    add_dependencies(${target} vorndj)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "VORNDJ_PROGRAM=$<TARGET_FILE:vorndj>")
  endif()
endforeach()
# The first-run test reads the window manager's mark on the root window.
find_package(X11 REQUIRED)
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "MainDialogStartup")
    target_link_libraries(${target} PRIVATE X11::X11)
  endif()
endforeach()
