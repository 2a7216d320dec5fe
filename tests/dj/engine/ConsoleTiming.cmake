# The console tests run the real feeder and recorder threads against the null
# device in virtual time; they run alone so that a loaded machine does not
# starve those threads between the test's steps.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "_DJConsole(Soak)?$")
    set_tests_properties(${t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
