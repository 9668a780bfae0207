# Writes one CTest test per GoogleTest suite of a program: a process per suite rather than per case,
# which under the sanitizers spent far more time starting processes than testing. The suites come
# from the program itself after each build, so a new suite is never left out. A failing case still
# names itself: ctest shows the suite's output on failure, "[  FAILED  ] Suite.case" included.
# cmake -DPROGRAM=... -DPREFIX=... -DOUT=... [-DSHARDS=Suite=N;...] -P gtest_suites.cmake
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc}):\n${errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot; its cases are indented.
    if(NOT line MATCHES "^([^ #]+)\\.")
        continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(shards 1)
    foreach(entry IN LISTS SHARDS)
        if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
            set(shards ${CMAKE_MATCH_2})
        endif()
    endforeach()
    foreach(shard RANGE 1 ${shards})
        set(name "${PREFIX}.${suite}")
        if(shards GREATER 1)
            string(APPEND name "/${shard}")
        endif()
        string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
        if(shards GREATER 1)
            math(EXPR index "${shard} - 1")
            string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT "
                                 "[==[GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}]==])\n")
        endif()
    endforeach()
endforeach()
if(script STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
file(WRITE "${OUT}" "${script}")
