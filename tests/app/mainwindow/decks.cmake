# The deck command tests play generated tracks through the real engine on
# the null output (the engine tests' kit).
foreach(t ${VORN_TEST_TARGETS})
  if(t MATCHES "DeckTransport|CueLoopCommands|PitchSyncScratch|Crossfade|MainMidiDecks|CommandTableMainWindow")
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/dj/engine)
  endif()
endforeach()
