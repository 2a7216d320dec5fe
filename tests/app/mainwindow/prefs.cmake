# The JACK test plays through PortAudio; its player's last report, posted as
# the window goes, is a known 16-byte record (see ApplyPrefsJack.supp).
foreach(target ${VORN_TEST_TARGETS})
  if(target MATCHES "ApplyPrefsJack")
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/ApplyPrefsJack.supp")
  endif()
endforeach()
