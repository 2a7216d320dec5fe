# BPMDetect_bench runs our tempo detection and `aubio tempo` side by side on
# the generated beat tracks of the detector's tests.
if(TARGET BPMDetect_bench)
  target_include_directories(BPMDetect_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
endif()
