# The installed tree, for `cmake --install build --prefix PREFIX`:
#   PREFIX/bin            vorndj and the vorn-* tools
#   PREFIX/libexec/vorn   the helper programs the program runs (decoders, encoders)
#   PREFIX/share/vorndj   the resources (the program finds them from its own
#                         location, PREFIX/bin/../share/vorndj, so the tree can
#                         move); a name of their own, since with the prefix
#                         ~/.local PREFIX/share/vorn is the user's data folder
#   PREFIX/share/applications, icons/hicolor, metainfo, man/man1: the desktop's files
#   PREFIX/share/doc/vorn/COPYING: the licence statement
# The folders are fixed, not GNUInstallDirs', since the program looks for
# them relative to itself (core/LAppFolder.h).

install(TARGETS vorndj RUNTIME DESTINATION bin)
get_property(VORN_TOOL_TARGETS GLOBAL PROPERTY VORN_TOOL_TARGETS)
get_property(VORN_HELPER_TARGETS GLOBAL PROPERTY VORN_HELPER_TARGETS)
install(TARGETS ${VORN_TOOL_TARGETS} RUNTIME DESTINATION bin)
install(TARGETS ${VORN_HELPER_TARGETS} RUNTIME DESTINATION libexec/vorn)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/vorn/ DESTINATION share/vorndj)
# The licence statement goes with the programs, where Debian keeps them.
install(FILES ${CMAKE_SOURCE_DIR}/COPYING DESTINATION share/doc/vorn)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/applications ${CMAKE_SOURCE_DIR}/share/metainfo
                  ${CMAKE_SOURCE_DIR}/share/icons ${CMAKE_SOURCE_DIR}/share/man DESTINATION share)
# `man vorn-decode` and the like open the tools' shared page.
foreach(tool ${VORN_TOOL_TARGETS})
  file(WRITE ${CMAKE_BINARY_DIR}/man/man1/${tool}.1 ".so man1/vorn-tools.1\n")
  install(FILES ${CMAKE_BINARY_DIR}/man/man1/${tool}.1 DESTINATION share/man/man1)
endforeach()
