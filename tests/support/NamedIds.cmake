# Fails, listing them, when product code dispatches on, sends or paints with
# a bare number where a named id belongs: a command or message id in a
# `case`, a command or message sent by number, a menu item enabled, checked
# or added by number, a theme label looked up by number. Run as
# `cmake -DVORN_SOURCE_DIR=<tree> -P NamedIds.cmake`.

if(NOT VORN_SOURCE_DIR)
  message(FATAL_ERROR "VORN_SOURCE_DIR is not set")
endif()

set(folders app dj gui services media platform)
set(patterns
  "case [0-9][0-9][0-9]+:"
  "Get(Colour|Brush|Pen|Font)\\([0-9]"
  "(Send|Post)(Parent)?(Command|InterWinMessage)\\([0-9]"
  "(CheckMenuItem|EnableMenuItem|SetEnabled|Check|AddItem|EnableItem)\\((unsigned\\(|menu, )?[0-9][0-9][0-9][0-9]")

set(globs "")
foreach(folder ${folders})
  list(APPEND globs ${VORN_SOURCE_DIR}/${folder}/*.cpp ${VORN_SOURCE_DIR}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE sources ${globs})
list(SORT sources)

set(found 0)
foreach(source ${sources})
  foreach(pattern ${patterns})
    file(STRINGS ${source} lines REGEX "${pattern}")
    foreach(line ${lines})
      # A line holding ';' comes back in pieces: report the piece that matches.
      if(line MATCHES "${pattern}")
        file(RELATIVE_PATH rel ${VORN_SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        message("${rel}: ${line}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH sources scanned)
if(scanned LESS 100)
  message(FATAL_ERROR "only ${scanned} sources under ${VORN_SOURCE_DIR}: not the product tree")
endif()
if(found GREATER 0)
  message(FATAL_ERROR "${found} bare ids above: name them in the window's or the theme's table")
endif()
message(STATUS "${scanned} sources, no bare ids")
