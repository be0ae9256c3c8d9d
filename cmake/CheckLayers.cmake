# Fails when a file under src/ includes a header of a folder above its own in
# the layer table (cmake/layers.txt), naming the file and line.
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

file(STRINGS ${SOURCE_DIR}/cmake/layers.txt ORLU_LAYERS REGEX "^[a-z_]+$")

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
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/")
      set(target "${CMAKE_MATCH_1}")
      list(FIND ORLU_LAYERS "${target}" rank)
      if(rank GREATER own)
        string(STRIP "${line}" shown)
        string(APPEND problems "${file}:${number}: ${folder} may not include ${target} (${shown})\n")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layer order of cmake/layers.txt:\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files follow the layer order")
