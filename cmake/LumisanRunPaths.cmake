# Run paths. Every entry that names one of the project's own shared libraries
# is relative to the binary ($ORIGIN), in the build tree and installed, and no
# run path holds an empty entry: the loader reads one as the current folder,
# where anyone could plant a library for the program to load.
#
# CMake pads the build-tree run path of every installed binary with a trailing
# separator (room for rewriting it at install time), which is such an empty
# entry. Installed binaries therefore carry one run path in both places: the
# build tree keeps the shared libraries in one folder that lies from the
# program's build folder (app/) as the install's libdir lies from its bindir.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# Where the libraries go into the system's own library folder (the Debian
# packages: /usr/lib/<triplet>), the loader finds them there, and a run path
# to that folder is one a distribution forbids: installed binaries get none.
option(LUMISAN_RUN_PATHS "Installed binaries find the project's libraries by a run path" ON)

file(RELATIVE_PATH LUMISAN_BINDIR_TO_LIBDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(LUMISAN_BINDIR_TO_LIBDIR STREQUAL "")
  set(LUMISAN_BINDIR_TO_LIBDIR .)
endif()
get_filename_component(LUMISAN_LIBRARY_OUTPUT_DIR
  ${CMAKE_BINARY_DIR}/app/${LUMISAN_BINDIR_TO_LIBDIR} ABSOLUTE)
file(RELATIVE_PATH _lumisan_libdir_in_build ${CMAKE_BINARY_DIR} ${LUMISAN_LIBRARY_OUTPUT_DIR})
# A libdir that lies outside the prefix has no mirror in the build tree; the
# build tree then keeps CMake's own run paths, padding and all.
set(LUMISAN_RUN_PATH_IN_BUILD ON)
if(_lumisan_libdir_in_build MATCHES "^\\.\\.(/|$)")
  set(LUMISAN_RUN_PATH_IN_BUILD OFF)
  set(LUMISAN_LIBRARY_OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib)
  message(WARNING "CMAKE_INSTALL_LIBDIR lies outside the prefix: run paths of the build tree "
    "end in an empty entry")
endif()

# lumisan_installed_run_path(<target> <run path>)
#
# For a binary the project installs: its run path, in the build tree and
# installed alike; a shared library also moves into the common library folder.
function(lumisan_installed_run_path target run_path)
  if(LUMISAN_RUN_PATHS)
    set_target_properties(${target} PROPERTIES
      INSTALL_RPATH "${run_path}"
      BUILD_WITH_INSTALL_RPATH ${LUMISAN_RUN_PATH_IN_BUILD})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LUMISAN_LIBRARY_OUTPUT_DIR})
  endif()
endfunction()

# lumisan_add_run_path_test()
#
# The test run_paths: checks the run paths of every executable and shared
# library the build makes and of an install of them. Call it once, after
# every folder has been added.
function(lumisan_add_run_path_test)
  set(folders ${CMAKE_SOURCE_DIR})
  set(listing "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        string(APPEND listing "binary $<TARGET_FILE:${target}>\n")
      endif()
      if(type STREQUAL "SHARED_LIBRARY")
        string(APPEND listing "library $<TARGET_SONAME_FILE_NAME:${target}>\n")
      endif()
    endforeach()
  endwhile()
  set(list_file ${CMAKE_BINARY_DIR}/run-path-binaries.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${listing}")
  add_test(NAME run_paths COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DBINARIES=${list_file} -DREADELF=${CMAKE_READELF}
    -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckRunPaths.cmake)
endfunction()
