# Fails when a file under src/ includes a header of a folder above its own in
# the layer table (cmake/layers.txt), naming the file and line. Every include
# form counts: "folder/x.h" and <folder/x.h> name a folder of src/, and a
# relative one ("../folder/x.h", "./x.h", "x.h") is resolved against the
# including file's folder first, as the compiler does.
#   cmake -DSOURCE_DIR=<repository> [-DLAYERS_FILE=<table>] -P cmake/CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
if(NOT LAYERS_FILE)
  set(LAYERS_FILE ${SOURCE_DIR}/cmake/layers.txt)
endif()

file(STRINGS ${LAYERS_FILE} ORLU_LAYERS REGEX "^[a-z_]+$")

# The folder of src/ that `path` (relative to src/, already normal) lies in,
# or "" when it lies outside src/ or in no folder of the table.
function(layer_of path out)
  set(folder "")
  if(path MATCHES "^([a-z_]+)/")
    list(FIND ORLU_LAYERS "${CMAKE_MATCH_1}" rank)
    if(NOT rank EQUAL -1)
      set(folder "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The folder an include of `named` from the file `file` (relative to the
# repository) reaches; `quoted` is true for "..." and false for <...>.
function(included_layer file named quoted out)
  set(resolved "")
  if(quoted)
    get_filename_component(dir "${file}" DIRECTORY)
    cmake_path(APPEND dir "${named}" OUTPUT_VARIABLE beside)
    cmake_path(NORMAL_PATH beside)
    if(named MATCHES "^\\.\\.?/" OR EXISTS "${SOURCE_DIR}/${beside}")
      # Found beside the including file (a "./" or "../" path only there).
      if(beside MATCHES "^src/(.*)$")
        set(resolved "${CMAKE_MATCH_1}")
      endif()
    endif()
  endif()
  if(resolved STREQUAL "" AND NOT named MATCHES "^\\.\\.?/")
    # Searched from the include directory src/.
    cmake_path(NORMAL_PATH named OUTPUT_VARIABLE resolved)
  endif()
  layer_of("${resolved}" folder)
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
set(problems "")
foreach(file IN LISTS files)
  string(REGEX REPLACE "^src/([^/]+)/.*$" "\\1" folder "${file}")
  list(FIND ORLU_LAYERS "${folder}" own)
  if(own EQUAL -1)
    string(APPEND problems "${file}: the folder ${folder} is not in cmake/layers.txt\n")
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${file} text)
  # One list element per line; characters that mean something to CMake lists
  # cannot take part in an include of ours.
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      set(quoted FALSE)
      if(CMAKE_MATCH_1 STREQUAL "\"")
        set(quoted TRUE)
      endif()
      included_layer("${file}" "${CMAKE_MATCH_2}" ${quoted} target)
      if(NOT target STREQUAL "")
        list(FIND ORLU_LAYERS "${target}" rank)
        if(rank GREATER own)
          string(STRIP "${line}" shown)
          string(APPEND problems "${file}:${number}: ${folder} may not include ${target} (${shown})\n")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layer order of cmake/layers.txt:\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files follow the layer order")
