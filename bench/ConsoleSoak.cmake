# ConsoleSoak_bench runs the soak the console's test runs (its code lives with
# the test), for longer.
if(TARGET ConsoleSoak_bench)
  target_sources(ConsoleSoak_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine/support/ConsoleSoak.cpp)
  target_include_directories(ConsoleSoak_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine ${CMAKE_SOURCE_DIR}/tests/support)
endif()
