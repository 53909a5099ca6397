# cmake -DAPP_DIR=<app folder> -DLAYERS="core;image;..." -P CheckLayers.cmake
#
# Fails when a file of one layer includes a header of a layer above it. The
# layers' libraries alone would not notice: a header-only use links, and
# every layer shares the one include root. Includes are resolved as the
# compiler would (beside the including file first, then the include root),
# so "../batch/x.h" counts as well as "batch/x.h". Folders of APP_DIR that are
# not layers (the cross-layer tests) count as above every layer.
cmake_minimum_required(VERSION 3.25)

if(NOT APP_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DAPP_DIR=... -DLAYERS=core;image;... -P CheckLayers.cmake")
endif()
get_filename_component(APP_DIR ${APP_DIR} REALPATH)
list(LENGTH LAYERS above_all)

# Rank of the layer a path under APP_DIR belongs to; -1 when outside APP_DIR.
function(layer_rank path out)
  file(RELATIVE_PATH rel ${APP_DIR} ${path})
  if(rel MATCHES "^\\.\\./" OR NOT rel MATCHES "/")
    set(${out} -1 PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  list(FIND LAYERS ${folder} rank)
  if(rank EQUAL -1)
    set(rank ${above_all})
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  ${APP_DIR}/*.h ${APP_DIR}/*.hpp ${APP_DIR}/*.cpp ${APP_DIR}/*.cc)
set(faults "")
foreach(source IN LISTS sources)
  layer_rank(${source} own)
  get_filename_component(source_dir ${source} DIRECTORY)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" name "${line}")
    set(target "")
    foreach(root ${source_dir} ${APP_DIR})
      if(EXISTS ${root}/${name})
        get_filename_component(target ${root}/${name} REALPATH)
        break()
      endif()
    endforeach()
    if(target STREQUAL "")
      continue()  # a system or library header
    endif()
    layer_rank(${target} rank)
    if(rank GREATER own)
      file(RELATIVE_PATH shown ${APP_DIR} ${source})
      file(RELATIVE_PATH included ${APP_DIR} ${target})
      string(APPEND faults "  app/${shown} includes app/${included}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" " < " order "${LAYERS}")
  message(FATAL_ERROR "Includes of a higher layer (the order is ${order}):\n${faults}")
endif()
