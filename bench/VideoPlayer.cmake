# VideoPlayer_bench measures the player's pacing beside absolute-time sleeps
# and the video library's rows beside a GtkListStore (GTK for the peer).
if(TARGET VideoPlayer_bench)
  if(NOT TARGET PkgConfig::GTK3)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  endif()
  target_link_libraries(VideoPlayer_bench PRIVATE PkgConfig::GTK3)
endif()
