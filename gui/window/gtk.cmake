# The window framework is the toolkit layer: it links GTK 3 itself, and is the
# only library (with gui/controls) whose users see its headers' effects.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
endif()
target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GTK3)
# Spell checking while typing in the text edits, where gspell is installed.
pkg_check_modules(GSPELL IMPORTED_TARGET gspell-1)
if(GSPELL_FOUND)
  target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::GSPELL)
  target_compile_definitions(${VORN_TARGET} PRIVATE VORN_HAVE_GSPELL=1)
endif()
