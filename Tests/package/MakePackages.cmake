# Makes this build's Debian packages with CPack into OUT/debs and installs each into OUT/root with
# dpkg-deb, afresh: cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DOUT=... -P MakePackages.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUT}/debs"
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${made}")
endif()
file(GLOB debs "${OUT}/debs/*.deb")
if(NOT debs)
    message(FATAL_ERROR "cpack made no package in ${OUT}/debs")
endif()
foreach(deb IN LISTS debs)
    execute_process(COMMAND dpkg-deb -x "${deb}" "${OUT}/root" RESULT_VARIABLE extracted)
    if(NOT extracted EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -x ${deb} failed: ${extracted}")
    endif()
endforeach()
