# The conversion's sound side uses the rate, channel, speaker-layout and
# limiter stages of the audio effects.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_audio_effects)
