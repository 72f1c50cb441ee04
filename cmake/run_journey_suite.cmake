# Runs one journey suite in one process, so that its cases share their
# desktop sessions; the cases that failed run once more, in a process of
# their own, and the suite passes when they pass there. A process that
# ended before its report runs the whole suite again.
# cmake -DSETUP=<setup> -DSUITE=<suite> -P run_journey_suite.cmake
include(${SETUP})
string(MAKE_C_IDENTIFIER "${SUITE}" report_name)
set(report ${folder}/journey-reports/${report_name}.json)
file(MAKE_DIRECTORY ${folder}/journey-reports)

function(run_cases filter)
  file(REMOVE ${report})
  execute_process(COMMAND /usr/bin/env ${environment} ${binary} --gtest_filter=${filter}
                          --gtest_output=json:${report}
                  RESULT_VARIABLE code)
  set(code ${code} PARENT_SCOPE)
endfunction()

# The cases of the report that failed, as one gtest filter; empty when the
# report lacks or names none.
function(failed_cases out)
  set(failed)
  if(EXISTS ${report})
    file(READ ${report} json)
    string(JSON suite_count LENGTH "${json}" testsuites)
    math(EXPR last_suite "${suite_count} - 1")
    foreach(i RANGE ${last_suite})
      string(JSON suite GET "${json}" testsuites ${i} name)
      string(JSON case_count LENGTH "${json}" testsuites ${i} testsuite)
      math(EXPR last_case "${case_count} - 1")
      foreach(j RANGE ${last_case})
        string(JSON failures ERROR_VARIABLE none GET "${json}" testsuites ${i} testsuite ${j}
               failures)
        if(none STREQUAL "NOTFOUND")
          string(JSON case GET "${json}" testsuites ${i} testsuite ${j} name)
          list(APPEND failed "${suite}.${case}")
        endif()
      endforeach()
    endforeach()
  endif()
  list(JOIN failed ":" filter)
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

run_cases("${SUITE}.*")
if(code EQUAL 0)
  file(REMOVE ${report})
  return()
endif()
failed_cases(again)
if(again STREQUAL "")
  set(again "${SUITE}.*")
endif()
message("run_journey_suite: ${SUITE} failed (${code}); once more: ${again}")
run_cases("${again}")
file(REMOVE ${report})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "run_journey_suite: ${again} failed again (${code})")
endif()
