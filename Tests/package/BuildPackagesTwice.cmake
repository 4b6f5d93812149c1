# Two `make package` runs of the source's last commit, one after the other in two clones whose
# folders differ in name and length, must make byte-identical packages and print no
# "Entering/Leaving directory" lines:
#   cmake -DSOURCE=<checkout> -DOUT=<scratch folder> -P BuildPackagesTwice.cmake
file(REMOVE_RECURSE "${OUT}")
find_package(Git REQUIRED)
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" rev-parse HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The runs are started afresh, not as part of the make that may have started this test.
unset(ENV{MAKEFLAGS})
unset(ENV{MAKELEVEL})
unset(ENV{MFLAGS})

set(clones "${OUT}/a/perch" "${OUT}/second-and-longer/checkout/perch")
foreach(clone IN LISTS clones)
    execute_process(COMMAND "${GIT_EXECUTABLE}" clone --quiet --no-checkout "${SOURCE}" "${clone}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${clone}" checkout --quiet --detach ${commit}
                    COMMAND_ERROR_IS_FATAL ANY)
    string(TIMESTAMP started "%H:%M:%S")
    message(STATUS "make package in ${clone}, from ${started}")
    execute_process(COMMAND make package WORKING_DIRECTORY "${clone}" RESULT_VARIABLE failed
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    file(WRITE "${clone}.log" "${output}")
    if(failed)
        message(FATAL_ERROR "make package failed in ${clone} (${failed}):\n${output}")
    endif()
    string(REGEX MATCHALL "[^\n]*(Entering|Leaving) directory[^\n]*" noise "${output}")
    if(noise)
        list(JOIN noise "\n" noise)
        message(SEND_ERROR "make package printed make's directory lines:\n${noise}")
    endif()
endforeach()

list(GET clones 0 first)
list(GET clones 1 second)
file(GLOB debs RELATIVE "${first}/build" "${first}/build/*.deb")
file(GLOB second_debs RELATIVE "${second}/build" "${second}/build/*.deb")
if(NOT debs OR NOT debs STREQUAL second_debs)
    message(FATAL_ERROR "the two runs made different packages: [${debs}] and [${second_debs}]")
endif()
set(all_same TRUE)
foreach(deb IN LISTS debs)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}/build/${deb}"
                            "${second}/build/${deb}"
                    RESULT_VARIABLE differ)
    if(differ)
        set(all_same FALSE)
        message(SEND_ERROR "${deb} differs between the two runs (diffoscope ${first}/build/${deb} "
                           "${second}/build/${deb} shows how)")
    else()
        message(STATUS "${deb}: the same")
    endif()
endforeach()
# The clones are kept for a look when something differs; their logs always.
if(all_same AND NOT noise)
    file(REMOVE_RECURSE ${clones})
endif()
