# The vocoder's per-bin loops use sqrt without errno (its arguments are never
# negative), so that they vectorise.
set_source_files_properties(LSRCPhaseVoc.cpp LPhaseVocAnalysis.cpp LPhaseVocFloat.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)
