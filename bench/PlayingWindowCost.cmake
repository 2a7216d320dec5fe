# PlayingWindowCost_bench starts vorndj on an X server of its own and types
# into it through XTest.
if(TARGET PlayingWindowCost_bench)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET x11 xtst)
  target_link_libraries(PlayingWindowCost_bench PRIVATE PkgConfig::XTST)
  add_dependencies(PlayingWindowCost_bench vorndj)
endif()
