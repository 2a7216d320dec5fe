# The main window holds the audio library and its panel.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_app_library)
# Most of the folder's sources include the main window's class, and its
# includes are most of their compile time: parsed once for the library.
set_property(TARGET ${VORN_TARGET} APPEND PROPERTY VORN_PCH_EXTRA MainDialog.h)
