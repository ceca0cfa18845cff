# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cmake -DSOURCE_DIR=src -P check_layers.cmake: fails, naming each line, where a part of the
# program includes a part above it. Parts on one level may not include each other, except
# those of one group (the widgets and their accessible interfaces).
#
#   7  main
#   6  platform/sound   platform/widgets + platform/accessibility
#   5  platform/picture
#   4  platform/files
#   3  platform/desktop
#   2  pacing           platform/loop
#   1  the platform's interfaces (the headers at the top of platform/)
#   0  game
set(level_game 0)
set(level_platform 1)
set(level_pacing 2)
set(level_platform/loop 2)
set(level_platform/desktop 3)
set(level_platform/files 4)
set(level_platform/picture 5)
set(level_platform/sound 6)
set(level_platform/widgets 6)
set(level_platform/accessibility 6)
set(level_main 7)
set(group_platform/widgets widgets)
set(group_platform/accessibility widgets)

# The part a path below SOURCE_DIR belongs to: "game", "platform" (the interfaces),
# "platform/sound", ...
function(part_of path out)
  if(path MATCHES "^platform/([^/]+)/")
    set(${out} platform/${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT files)
set(faults)
foreach(file IN LISTS files)
  part_of(${file} from)
  if(NOT DEFINED level_${from})
    list(APPEND faults "${file}: in no known part of the program (cmake/check_layers.cmake)")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT EXISTS ${SOURCE_DIR}/${header})
      continue() # not one of the program's own (a header beside the test, a generated one)
    endif()
    part_of(${header} to)
    if(to STREQUAL from)
      continue()
    endif()
    if(DEFINED group_${from} AND DEFINED group_${to} AND group_${from} STREQUAL group_${to})
      continue()
    endif()
    if(NOT level_${to} LESS level_${from})
      list(APPEND faults "${file}: ${from} includes ${header}, of ${to}, which is not below it")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers of src/:\n  ${text}")
endif()
