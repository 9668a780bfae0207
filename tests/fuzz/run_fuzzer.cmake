# Runs one fuzz target for SECONDS seconds on a scratch copy of its seeds (the committed seeds stay as
# they are). Prints the execution rate; on a finding, prints the report's end, the saved input and how
# to replay it, and fails.
#   cmake -DFUZZER=<binary> -DSEEDS=<dir> -DSCRATCH=<dir> -DARTIFACTS=<dir> -DSECONDS=<n> -P run_fuzzer.cmake
foreach(var FUZZER SEEDS SCRATCH ARTIFACTS SECONDS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "run_fuzzer.cmake: ${var} is not set")
    endif()
endforeach()
get_filename_component(target ${FUZZER} NAME)

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH} ${ARTIFACTS})
file(COPY ${SEEDS}/ DESTINATION ${SCRATCH})
set(log ${SCRATCH}.log)

message("${target}: ${SECONDS} s from the seeds in ${SEEDS}")
message("${target}: crashing inputs are written to ${ARTIFACTS}/")
execute_process(
    COMMAND ${FUZZER} ${SCRATCH} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${ARTIFACTS}/
    OUTPUT_FILE ${log}
    ERROR_FILE ${log}
    RESULT_VARIABLE result)

file(READ ${log} output)
set(runs "?")
set(rate "?")
if(output MATCHES "stat::number_of_executed_units: *([0-9]+)")
    set(runs ${CMAKE_MATCH_1})
endif()
if(output MATCHES "stat::average_exec_per_sec: *([0-9]+)")
    set(rate ${CMAKE_MATCH_1})
endif()

if(result EQUAL 0)
    message("${target}: ${runs} executions, ${rate} exec/s, no finding (full log: ${log})")
    return()
endif()

# Only the end of the log: the sanitizer or assertion report, and the line naming the saved input.
string(LENGTH "${output}" size)
set(from 0)
if(size GREATER 16000)
    math(EXPR from "${size} - 16000")
endif()
string(SUBSTRING "${output}" ${from} -1 tail)
message("${tail}")
if(output MATCHES "Test unit written to ([^\n]+)")
    message("${target}: the failing input is ${CMAKE_MATCH_1}")
    message("${target}: replay it with: ${FUZZER} ${CMAKE_MATCH_1}")
endif()
message("${target}: failed (exit ${result}) after ${runs} executions; full log: ${log}")
message(FATAL_ERROR "${target} found a fault")
