# Fails if a folder of src/ includes from a folder above it. The layers are listed from the bottom up; each may include
# only from itself and those before it. Run as a script:  cmake -P cmake/check_layers.cmake
# With -Dsource_folder=<folder> before -P it checks that folder in place of src/.
#
# An include is followed as the compiler may follow it: a name in quotes from the folder of its file, and any name from
# the source folder, which is where the layers find each other's headers. Neither way may lead into a layer above.
set(layers foundation kernel solvers cross_validation prediction interfaces)

if(NOT DEFINED source_folder)
  set(source_folder "${CMAKE_CURRENT_LIST_DIR}/../src")
endif()
get_filename_component(source_folder "${source_folder}" ABSOLUTE)

# The position in `layers` of the folder that the path leads into, or -1 if it leads into none.
function(layer_of path result)
  get_filename_component(path "${path}" ABSOLUTE)
  file(RELATIVE_PATH relative "${source_folder}" "${path}")
  set(position -1)
  if(relative MATCHES "^([^/]+)/")
    list(FIND layers "${CMAKE_MATCH_1}" position)
  endif()
  set(${result} ${position} PARENT_SCOPE)
endfunction()

# The places where the file's include of `name`, written with the `opening` character, may be found.
function(places_of file opening name result)
  if(IS_ABSOLUTE "${name}")
    set(${result} "${name}" PARENT_SCOPE)
    return()
  endif()
  set(places "${source_folder}/${name}")
  if(opening STREQUAL "\"")
    get_filename_component(folder "${file}" DIRECTORY)
    list(APPEND places "${folder}/${name}")
  endif()
  set(${result} "${places}" PARENT_SCOPE)
endfunction()

# The text of the file as the preprocessor reads its directives: a line that ends in a backslash goes on in the next,
# and a comment is a blank, even one that spans lines. Literals stay as they are, so that a comment mark in one starts
# no comment. Each literal and comment is first put between two marks that no source holds, so that the comments can be
# told by their first character. A line end comes first, so that each directive follows one.
set(literal_or_comment
  "(R\"\\(([^)]|\\)+[^)\"])*\\)+\"|\"([^\"\\\n]|\\\\.)*\"|'([^'\\\n]|\\\\.)*'|/\\*([^*]|\\*+[^*/])*\\*+/|//[^\n]*)")
string(ASCII 1 opening_mark)
string(ASCII 2 closing_mark)
function(preprocessed_text_of file result)
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "\n${text}")
  string(REPLACE "\\\n" "" text "${text}")
  string(REGEX REPLACE "${literal_or_comment}" "${opening_mark}\\1${closing_mark}" text "${text}")
  string(REGEX REPLACE "${opening_mark}/[^${closing_mark}]*${closing_mark}" " " text "${text}")
  string(REPLACE "${opening_mark}" "" text "${text}")
  string(REPLACE "${closing_mark}" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The directive may be spelt with "%:" for "#", or as "include_next" or "import".
set(include_pattern "\n[ \t]*(#|%:)[ \t]*(include_next|include|import)[ \t]*([<\"])([^>\"\n]*)([>\"])")
set(offences "")
list(LENGTH layers count)
math(EXPR last_below "${count} - 2")
foreach(position RANGE ${last_below})
  list(GET layers ${position} layer)
  set(offended FALSE)
  file(GLOB_RECURSE files "${source_folder}/${layer}/*")
  foreach(file IN LISTS files)
    preprocessed_text_of("${file}" text)
    string(REGEX MATCHALL "${include_pattern}" includes "${text}")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "${include_pattern}" include "${include}")
      set(included "${CMAKE_MATCH_3}${CMAKE_MATCH_4}${CMAKE_MATCH_5}")
      places_of("${file}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}" places)
      foreach(place IN LISTS places)
        layer_of("${place}" target)
        if(target GREATER position)
          file(RELATIVE_PATH name "${source_folder}/.." "${file}")
          string(APPEND offences "${name}: ${included}\n")
          set(offended TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(offended)
    file(RELATIVE_PATH name "${source_folder}/.." "${source_folder}/${layer}")
    string(APPEND offences "${name} includes from a layer above it.\n")
  endif()
endforeach()
if(offences)
  message(NOTICE "${offences}")
  message(FATAL_ERROR "An include goes against the order of the layers.")
endif()
