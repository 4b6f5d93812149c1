# The install tree, by GNUInstallDirs, in components that the packages (cmake/Packages.cmake)
# follow:
#   agent         the agent's bundle in PERCH_INSTALL_BUNDLEDIR, perchctl, PerchSANE.ds
#   reference     the reference main application PerchScan.app, the agent inside
#   tools         the simulated data source, perch-tray-host, the SANE test backend
#   settings      libperchsettings
#   settings-dev  the vendor headers, libperchsettings' pkg-config file and CMake package
#   docs          the documentation and the example vendor tree

# The data sources' folder as an install destination: relative to the prefix when it lies under
# it, so that DESTDIR and a packager's staging move it with the rest; absolute otherwise (DESTDIR
# still applies). Either way the files land where the agent looks.
string(REGEX REPLACE "/+$" "" PERCH_DATA_SOURCES_FOLDER_NO_SLASH "${PERCH_DATA_SOURCES_FOLDER}")
string(LENGTH "${CMAKE_INSTALL_PREFIX}/" prefix_length)
string(SUBSTRING "${PERCH_DATA_SOURCES_FOLDER_NO_SLASH}/" 0 ${prefix_length} folder_start)
if(folder_start STREQUAL "${CMAKE_INSTALL_PREFIX}/")
    string(SUBSTRING "${PERCH_DATA_SOURCES_FOLDER_NO_SLASH}" ${prefix_length} -1
           PERCH_INSTALL_DATA_SOURCES_DIR)
else()
    set(PERCH_INSTALL_DATA_SOURCES_DIR "${PERCH_DATA_SOURCES_FOLDER_NO_SLASH}")
endif()

# Installs the bundle that perch_bundle laid out for TARGET as DESTINATION (the bundle folder,
# NAME.app), in COMPONENT: its Info.plist, its program (stripped when installed stripped, with
# no build-tree run path) and its resources.
function(perch_install_bundle TARGET)
    cmake_parse_arguments(ARG "" "DESTINATION;COMPONENT" "" ${ARGN})
    get_target_property(bundle ${TARGET} PERCH_BUNDLE_DIR)
    get_target_property(resources ${TARGET} PERCH_BUNDLE_RESOURCES)
    install(TARGETS ${TARGET}
            RUNTIME DESTINATION "${ARG_DESTINATION}/Contents/MacOS" COMPONENT ${ARG_COMPONENT}
            LIBRARY DESTINATION "${ARG_DESTINATION}/Contents/MacOS" COMPONENT ${ARG_COMPONENT})
    install(FILES "${bundle}/Contents/Info.plist" DESTINATION "${ARG_DESTINATION}/Contents"
            COMPONENT ${ARG_COMPONENT})
    if(resources)
        install(DIRECTORY "${resources}/" DESTINATION "${ARG_DESTINATION}/Contents/Resources"
                COMPONENT ${ARG_COMPONENT})
    endif()
endfunction()

# A manual page: SOURCE (troff) compressed as Debian wants it, installed in section SECTION with
# COMPONENT.
function(perch_install_manual_page SOURCE SECTION COMPONENT)
    get_filename_component(name "${SOURCE}" NAME)
    set(compressed "${CMAKE_BINARY_DIR}/man/${name}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND gzip -9 -n -c "${SOURCE}" > "${compressed}"
        DEPENDS "${SOURCE}" VERBATIM)
    add_custom_target(man-${name} ALL DEPENDS "${compressed}")
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${SECTION}"
            COMPONENT ${COMPONENT})
endfunction()

# The documentation, the licence and the example vendor tree, in the documentation folder.
function(perch_install_documentation)
    install(FILES README.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT docs)
    install(DIRECTORY docs/ DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs" COMPONENT docs)
    install(DIRECTORY examples/ DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples" COMPONENT docs
            USE_SOURCE_PERMISSIONS)
endfunction()
