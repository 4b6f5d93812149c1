# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged install tree before it makes the packages:
# strips the binaries as Debian's dh_strip does. Programs lose their symbols, shared objects
# (libraries and plug-ins) all but their dynamic symbols, static archives their debugging
# information; all lose the .comment and .note sections, which only name the tools that made
# them. CPACK_PERCH_STRIP is the build's strip.
set(sections --remove-section=.comment --remove-section=.note)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS files)
    if(IS_SYMLINK "${path}")
        continue()
    endif()
    file(READ "${path}" magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46")
        execute_process(COMMAND file -b "${path}" OUTPUT_VARIABLE kind COMMAND_ERROR_IS_FATAL ANY)
        if(kind MATCHES "shared object")
            set(how --strip-unneeded)
        else()
            set(how --strip-all)
        endif()
    elseif(magic STREQUAL "213c617263683e0a") # "!<arch>\n"
        set(how --strip-debug --enable-deterministic-archives)
    else()
        continue()
    endif()
    execute_process(COMMAND "${CPACK_PERCH_STRIP}" ${how} ${sections} "${path}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
