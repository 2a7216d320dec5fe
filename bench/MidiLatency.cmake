# MidiLatency_bench loads the machine with the console soak the console's test
# runs (its code lives with the test).
if(TARGET MidiLatency_bench)
  target_sources(MidiLatency_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine/support/ConsoleSoak.cpp)
  target_include_directories(MidiLatency_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine ${CMAKE_SOURCE_DIR}/tests/support)
endif()
