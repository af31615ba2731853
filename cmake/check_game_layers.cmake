# Fails when a file of game/ includes a folder of game/ on its own layer or above it.
# Usage: cmake -DGAME_DIR=<folder holding the game's folders> -P check_game_layers.cmake
#
# Lowest first. A folder includes its own files and folders of lower layers only, so folders of one
# layer talk to each other through game/gameplay: the level root and its props never include the
# player, nor the player a level.
set(game_layers
  "platform"
  "app"
  "gameplay"
  "ball goals"
  "levels player"
  "ui")

if(NOT GAME_DIR)
  message(FATAL_ERROR "GAME_DIR is not set")
endif()

set(rank 0)
foreach(layer IN LISTS game_layers)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_of_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${GAME_DIR}" "${GAME_DIR}/*.h" "${GAME_DIR}/*.cpp")
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    continue()  # files beside the folders (the executable's main) sit above every layer
  endif()
  set(folder "${CMAKE_MATCH_1}")
  if(NOT DEFINED rank_of_${folder})
    list(APPEND faults "game/${folder} is on no layer (add it to cmake/check_game_layers.cmake)")
    continue()
  endif()
  file(STRINGS "${GAME_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/[^/\"]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"game/([^/\"]+)/" _ "${line}")
    set(target "${CMAKE_MATCH_1}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED rank_of_${target})
      list(APPEND faults "game/${source} includes game/${target}, which is on no layer")
    elseif(NOT rank_of_${target} LESS rank_of_${folder})
      list(APPEND faults "game/${source} includes game/${target}, which is not below game/${folder}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Game layering broken:\n  ${text}")
endif()
message(STATUS "Game layering holds (${rank} layers).")
