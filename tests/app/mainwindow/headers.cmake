# Each header of the main window compiles on its own, with every warning:
# what it uses it includes, what it only points to it declares. The
# precompiled main window class of the folder's sources and tests would
# otherwise hide a missing include until someone includes the header alone.
# The features' folders beside it are held to the same.
file(GLOB vorn_mainwindow_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/mainwindow/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/commands/*.h ${CMAKE_SOURCE_DIR}/app/mainwindow/transport/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/video/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/mixer/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/pitch/*.h ${CMAKE_SOURCE_DIR}/app/mainwindow/safelive/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/cues/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/samples/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/autoplay/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/loading/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/library/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/effects/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/input/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/display/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/bpm/*.h
     ${CMAKE_SOURCE_DIR}/app/mainwindow/prefs/*.h)
set(vorn_alone_sources "")
foreach(h ${vorn_mainwindow_headers})
  get_filename_component(stem ${h} NAME_WE)
  file(RELATIVE_PATH vorn_header_path ${CMAKE_SOURCE_DIR} ${h})
  # The window's parts do not include the window: it includes them, and a
  # part that needs it declares it.
  file(STRINGS ${h} vorn_includes_window REGEX "^#include \"MainDialog\\.h\"")
  if(vorn_includes_window)
    message(SEND_ERROR "${vorn_header_path} includes MainDialog.h: declare class MainDialog instead")
  endif()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/alone/${stem}.cpp)
  # Twice: a second inclusion must add nothing.
  file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${stem}.h\"\n#include \"${stem}.h\"\n")
  list(APPEND vorn_alone_sources ${src})
endforeach()
add_library(test_app_mainwindow_headers OBJECT ${vorn_alone_sources})
target_compile_options(test_app_mainwindow_headers PRIVATE ${VORN_WARNINGS})
target_link_libraries(test_app_mainwindow_headers PRIVATE vorn_app_mainwindow)
foreach(target ${VORN_TEST_TARGETS})
  add_dependencies(${target} test_app_mainwindow_headers)
endforeach()
