# The start-up tests also run the program itself (SIGTERM while it runs).
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "MainDialogStartup")
    add_dependencies(${target} vorndj)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "VORNDJ_PROGRAM=$<TARGET_FILE:vorndj>")
  endif()
endforeach()
