# The tests that start their own JACK server run one at a time: servers
# starting side by side on a busy machine time out.
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "(PlayerJack|RecorderJack)$")
    set_tests_properties(${t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
