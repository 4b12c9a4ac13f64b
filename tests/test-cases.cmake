# Run after a test program is built: lists its cases (QtTest's -datatags) and
# writes OUTPUT, a CTest file with one test for each case, so that the cases
# run side by side. Each case gets a temporary folder of its own.
#   -DPROGRAM=<test executable> -DNAME=<test name> -DOUTPUT=<file>
#   -DTEMP_BASE=<folder> -DLABELS=<labels> -DTIMEOUT=<seconds> -DENVIRONMENT=<a;b>
execute_process(COMMAND ${PROGRAM} -datatags OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -datatags failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(index 0)
foreach(line IN LISTS lines)
    # "<class> <function>" or "<class> <function> <row>"
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
        continue()
    endif()
    set(case "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3)
        set(case "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}")
    endif()
    math(EXPR index "${index} + 1")
    set(temp "${TEMP_BASE}-${index}")
    file(MAKE_DIRECTORY "${temp}")
    string(APPEND content
        "add_test([==[${NAME}:${case}]==] [==[${PROGRAM}]==] [==[${case}]==])\n"
        "set_tests_properties([==[${NAME}:${case}]==] PROPERTIES LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT} "
        "ENVIRONMENT [==[${ENVIRONMENT};TMPDIR=${temp}]==])\n")
endforeach()
if(index EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -datatags listed no case")
endif()
file(WRITE "${OUTPUT}" "${content}")
