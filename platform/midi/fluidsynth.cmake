# FluidSynth's headers only: the library is opened at run time (MidiFileSynth.cpp).
if(NOT TARGET PkgConfig::FLUIDSYNTH)
  pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
endif()
target_include_directories(${VORN_TARGET} SYSTEM PRIVATE ${FLUIDSYNTH_INCLUDE_DIRS})
target_compile_options(${VORN_TARGET} PRIVATE ${FLUIDSYNTH_CFLAGS_OTHER})
