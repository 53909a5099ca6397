# Tests every face library registers the same way:
#   lumisan_add_consumer_test  - a host project built against the install
#   lumisan_add_exports_test   - the .so's exported symbols against a list
#
# lumisan_add_consumer_test(<test-name> SOURCE_DIR <dir> COMPONENTS <lib>...)
#
# Registers a ctest test that installs the given library components of this
# build into a fresh temporary prefix, configures the consumer project in
# <dir> against that prefix (it calls find_package() on the library), builds
# it, runs its executable, which must be named "consumer" and exit with 0,
# and checks the pkg-config file of the last component. The temporary folder is removed afterwards, pass or fail.
# List the components in dependency order: platform first.
set(LUMISAN_CONSUMER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/RunConsumerTest.cmake)
set(LUMISAN_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)

function(lumisan_add_consumer_test name)
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "COMPONENTS" ${ARGN})
  set(targets ${ARG_COMPONENTS})
  string(REPLACE ";" "," components "${ARG_COMPONENTS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DCONSUMER_DIR=${ARG_SOURCE_DIR}
      -DCOMPONENTS=${components}
      -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DSANITIZE=${LUMISAN_SANITIZE}
      -P ${LUMISAN_CONSUMER_SCRIPT})
  # The installed files must exist before the test runs.
  set_tests_properties(${name} PROPERTIES LABELS consumer TIMEOUT 300)
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "lumisan_add_consumer_test: no target ${target}")
    endif()
  endforeach()
endfunction()

# lumisan_add_exports_test(<test-name> TARGET <lib> EXPECTED <file>)
#
# Registers a ctest test that lists the defined dynamic symbols of <lib>
# (nm -DC, one demangled name a line, sorted) and compares them with
# <file>: nothing may be missing and nothing else may be exported.
function(lumisan_add_exports_test name)
  cmake_parse_arguments(ARG "" "TARGET;EXPECTED" "" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DLIBRARY=$<TARGET_FILE:${ARG_TARGET}>
      -DEXPECTED=${ARG_EXPECTED}
      -DNM=${CMAKE_NM}
      -P ${LUMISAN_EXPORTS_SCRIPT})
endfunction()
