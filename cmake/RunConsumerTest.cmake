# Script behind lumisan_add_consumer_test (see LumisanConsumerTest.cmake).
# Inputs: BUILD_DIR, CONSUMER_DIR, COMPONENTS (comma separated),
# CXX_COMPILER, BUILD_TYPE, SANITIZE.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" components "${COMPONENTS}")
list(GET components -1 library)

include(${CMAKE_CURRENT_LIST_DIR}/ScratchFolder.cmake)
lumisan_scratch_folder(consumer)
set(prefix ${work}/prefix)

foreach(component IN LISTS components)
  run("installing ${component}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
      --component ${component})
endforeach()

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${work}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_FLAGS=${flags}
    -DCMAKE_EXE_LINKER_FLAGS=${flags})
run("building the consumer" ${CMAKE_COMMAND} --build ${work}/build)

# The consumer has no run path into the prefix: the loader finds the
# libraries through the library path, as it would on a host.
file(GLOB libdirs LIST_DIRECTORIES true "${prefix}/lib*")
string(REPLACE ";" ":" libpath "${libdirs}")
file(GLOB_RECURSE consumers "${work}/build/consumer")
if(NOT consumers)
  fail("the consumer project built no executable named consumer")
endif()
run("running the consumer" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libpath}" ${consumers})
message(STATUS "consumer: ${out}")

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  file(GLOB_RECURSE pcfiles "${prefix}/${library}.pc")
  list(GET pcfiles 0 pcfile)
  get_filename_component(pcdir "${pcfile}" DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pcdir}"
      ${PKG_CONFIG} --cflags --libs ${library}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("pkg-config ${library} failed: ${err}")
  endif()
  # The flags must name the installed headers and library. (CMAKE_MATCH_1
  # is read after the match, not in the same if().)
  set(includedir "")
  set(libdir "")
  # A flag starts a word: the temporary folder's random name may itself
  # hold "-L" or "-I".
  if(out MATCHES "(^|[ \t])-I([^ \t\n]+)")
    set(includedir "${CMAKE_MATCH_2}")
  endif()
  if(out MATCHES "(^|[ \t])-L([^ \t\n]+)")
    set(libdir "${CMAKE_MATCH_2}")
  endif()
  if(NOT IS_DIRECTORY "${includedir}/${library}" OR NOT EXISTS "${libdir}/lib${library}.so")
    fail("pkg-config ${library}: '${out}' names no installed headers or library")
  endif()
endif()

file(REMOVE_RECURSE "${work}")
