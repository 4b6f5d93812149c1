# Debian's build flags, as dpkg-buildflags gives them (with every hardening feature asked for
# unless DEB_BUILD_MAINT_OPTIONS says otherwise): fortified functions, the stack protector, format
# checks, RELRO and BIND_NOW. The build type keeps its own optimisation and debug levels, so
# those are taken out of dpkg-buildflags' answer, and so is its file prefix map of the folder it
# was asked from: the build maps its own folders below. The sanitizer and fuzz builds go without
# (PERCH_DEBIAN_BUILD_FLAGS off by default there), as does a machine without dpkg-dev.
set(default ON)
if(PERCH_SANITIZE OR PERCH_BUILD_FUZZ)
    set(default OFF)
endif()
option(PERCH_DEBIAN_BUILD_FLAGS "Build with dpkg-buildflags' flags (hardening)" ${default})
find_program(PERCH_DPKG_BUILDFLAGS dpkg-buildflags)

# dpkg-buildflags' flags of KIND (CPPFLAGS, CFLAGS, ...) as a list, without those the build type
# or the prefix maps decide.
function(perch_dpkg_buildflags KIND OUT)
    if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
        set(options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
    else()
        set(options "hardening=+all")
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
                ${PERCH_DPKG_BUILDFLAGS} --get ${KIND}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g[0-9]?|O[0-9sgz]?|f(file|debug|macro)-prefix-map=.*)$")
    set(${OUT} ${flags} PARENT_SCOPE)
endfunction()

if(PERCH_DEBIAN_BUILD_FLAGS AND PERCH_DPKG_BUILDFLAGS)
    perch_dpkg_buildflags(CPPFLAGS cppflags)
    perch_dpkg_buildflags(CFLAGS cflags)
    perch_dpkg_buildflags(CXXFLAGS cxxflags)
    perch_dpkg_buildflags(LDFLAGS ldflags)
    # glibc's fortified functions need the optimiser: a Debug build leaves _FORTIFY_SOURCE out
    # (glibc would warn in every file).
    foreach(flag IN LISTS cppflags)
        if(flag MATCHES "^-D_FORTIFY_SOURCE")
            add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        else()
            add_compile_options(${flag})
        endif()
    endforeach()
    foreach(flag IN LISTS cflags)
        add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
    endforeach()
    foreach(flag IN LISTS cxxflags)
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
    endforeach()
    add_link_options(${ldflags})
endif()

# No build folder in what is built: the source and build folders as they are named in the
# binaries (the build folder, inside the source folder or not, is matched first).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
