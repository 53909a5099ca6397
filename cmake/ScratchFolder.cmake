# For the ctest scripts that install into a scratch folder of their own
# (RunConsumerTest.cmake, desktop/tests/CheckInstall.cmake); include() it.
#
# lumisan_scratch_folder(<name>) sets `work` to a new private folder
#   lumisan-<name>-XXXXXX under TMPDIR (or /tmp).
# fail(<message>) removes `work` and stops the script.
# run(<what> <command>...) runs the command; its output stays in `out` and
#   `err`, and a failure ends in fail() with both.

function(lumisan_scratch_folder name)
  if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(tmp_root "$ENV{TMPDIR}")
  else()
    set(tmp_root /tmp)
  endif()
  execute_process(COMMAND mktemp -d "${tmp_root}/lumisan-${name}-XXXXXX"
    OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "cannot create a temporary folder under ${tmp_root}")
  endif()
  set(work "${folder}" PARENT_SCOPE)
endfunction()

macro(fail what)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "${what}")
endmacro()

macro(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} failed (${rc}):\n${out}\n${err}")
  endif()
endmacro()
