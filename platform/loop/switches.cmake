# Test switches (TestSwitch.h) are compiled in only where the option is on,
# and name the build tree whose programs may honour them.
if(VORN_TEST_SWITCHES)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/TestSwitch.cpp TARGET_DIRECTORY ${VORN_TARGET}
    PROPERTIES COMPILE_DEFINITIONS "VORN_TEST_SWITCHES=1;VORN_SWITCHES_BUILD_TREE_DIR=\"${CMAKE_BINARY_DIR}\"")
endif()
