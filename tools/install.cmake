# What the install puts where (cmake/VornInstall.cmake): the vorn-* tools
# beside vorndj, the helper programs out of the PATH in libexec/vorn.
foreach(t ${VORN_PROGRAM_TARGETS})
  if(t MATCHES "^vorn-")
    set_property(GLOBAL APPEND PROPERTY VORN_TOOL_TARGETS ${t})
  else()
    set_property(GLOBAL APPEND PROPERTY VORN_HELPER_TARGETS ${t})
  endif()
endforeach()
