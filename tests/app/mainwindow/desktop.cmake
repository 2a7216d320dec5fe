# The desktop tests start vorndj itself on the test's display and read what
# the X server shows, typing through XTest.
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "DeckStripOnScreen|InfoBarNotes|FullDiskQuit|QuitSettings")
    pkg_check_modules(DESKTOP_XTST REQUIRED IMPORTED_TARGET x11 xtst)
    target_link_libraries(${target} PRIVATE PkgConfig::DESKTOP_XTST)
    add_dependencies(${target} vorndj)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "VORNDJ_PROGRAM=$<TARGET_FILE:vorndj>")
  endif()
endforeach()
