# The start-up time of vorndj beside a bare GTK 3 window program.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
add_executable(minimal_gtk_window ${CMAKE_CURRENT_SOURCE_DIR}/MinimalGtkWindow.cpp)
target_link_libraries(minimal_gtk_window PRIVATE PkgConfig::GTK3)
add_dependencies(StartUp_bench minimal_gtk_window vorndj)
