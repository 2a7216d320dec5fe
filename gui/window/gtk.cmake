# The window framework is the toolkit layer: it links GTK 3 itself, and is the
# only library (with gui/controls) whose users see its headers' effects.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GTK3)
# Spell checking while typing in the text edits, where gspell is installed:
# opened when the first edit shows (OnDemandLibrary.h), not linked.
pkg_check_modules(GSPELL IMPORTED_TARGET gspell-1)
if(GSPELL_FOUND)
  vorn_on_demand_library(GSPELL gspell-1 VORN_GSPELL_SONAME)
  target_compile_definitions(${VORN_TARGET} PRIVATE VORN_HAVE_GSPELL=1)
endif()
# Our interface files (GtkBuilder), compiled into the library as resources.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
set(VORN_UI_DIR ${CMAKE_CURRENT_SOURCE_DIR}/ui)
file(GLOB VORN_UI_FILES CONFIGURE_DEPENDS ${VORN_UI_DIR}/*.ui)
set(VORN_UI_C ${CMAKE_CURRENT_BINARY_DIR}/VornUiResources.c)
add_custom_command(OUTPUT ${VORN_UI_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --target=${VORN_UI_C} --sourcedir=${VORN_UI_DIR} --generate-source
          --c-name vorn_ui ${VORN_UI_DIR}/vorn.gresource.xml
  DEPENDS ${VORN_UI_DIR}/vorn.gresource.xml ${VORN_UI_FILES}
  VERBATIM)
target_sources(${VORN_TARGET} PRIVATE ${VORN_UI_C})
set_source_files_properties(${VORN_UI_C} PROPERTIES COMPILE_OPTIONS "-Wno-error;-w")
# Most of the framework's sources include the toolkit: its headers are parsed
# once for the library (see vorn_library_pch).
set_property(TARGET ${VORN_TARGET} APPEND PROPERTY VORN_PCH_EXTRA <gtk/gtk.h>)
