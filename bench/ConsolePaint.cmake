# ConsolePaint_bench draws the console strip through the toolkit and a strip
# of stock GTK widgets beside it.
if(TARGET ConsolePaint_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(ConsolePaint_bench PRIVATE PkgConfig::GTK3)
endif()
