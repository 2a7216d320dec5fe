# The file manager drop tests drag from a raw X client of their own.
find_package(X11 REQUIRED)
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "XdndDrop")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/xdnd/XdndSource.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/xdnd)
    target_link_libraries(${target} PRIVATE X11::X11)
  endif()
endforeach()
