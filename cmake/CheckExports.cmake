# Script behind lumisan_add_exports_test (see LumisanConsumerTest.cmake).
# Inputs: LIBRARY (the .so), EXPECTED (sorted list, one symbol a line), NM.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed: ${err}")
endif()

# "0000000000001234 T Class::Member(int)" -> "Class::Member(int)"; the
# toolchain's own weak and absolute entries are not part of the interface.
string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    set(kind "${CMAKE_MATCH_1}")
    set(symbol "${CMAKE_MATCH_2}")
    if(NOT kind MATCHES "^[wA]$")
      list(APPEND actual "${symbol}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES actual)

file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
list(REMOVE_DUPLICATES expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  string(REPLACE ";" "\n  " missing "${missing}")
  string(REPLACE ";" "\n  " extra "${extra}")
  message(FATAL_ERROR "exports of ${LIBRARY} differ from ${EXPECTED}\n"
                      "missing:\n  ${missing}\nnot listed:\n  ${extra}")
endif()
