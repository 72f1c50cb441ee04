# Lists the journeys of a test binary and writes one ctest entry a suite:
# cmake -DSETUP=<setup> -DFILTER=<gtest filter> -DOUTPUT=<file> -P journey_suites.cmake
# The setup names the binary, its environment, its folder and the runner.
include(${SETUP})
execute_process(COMMAND /usr/bin/env ${environment} ${binary} --gtest_list_tests
                        --gtest_filter=${FILTER}
                WORKING_DIRECTORY ${folder}
                OUTPUT_VARIABLE listed RESULT_VARIABLE code TIMEOUT 60)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${binary} did not list its journeys (${code}):\n${listed}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]")
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
# Each case has the watchdog's limit for itself and for its tear-down,
# once and in its retry; ctest's limit only backs that up.
set(written "")
foreach(suite IN LISTS suites)
  math(EXPR limit "600 * ${cases_${suite}}")
  string(APPEND written
    "add_test([==[${suite}]==] \"${CMAKE_COMMAND}\" -DSETUP=${SETUP} [==[-DSUITE=${suite}]==] -P \"${runner}\")\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY \"${folder}\" TIMEOUT ${limit} FIXTURES_REQUIRED source_tree)\n")
endforeach()
file(WRITE ${OUTPUT} "${written}")
