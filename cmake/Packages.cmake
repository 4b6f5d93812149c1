# Debian packages made with CPack, one per install component (cmake/Install.cmake): `cpack` in the
# build folder, or `make package`, writes them there. Their dependencies on other packages are
# computed from the programs and libraries they hold (dpkg-shlibdeps), plus the plug-ins that Qt
# loads at run time, which no program links.
set(PERCH_PACKAGE_MAINTAINER "Perch developers <perch@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME perch)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Perch developers")
set(CPACK_PACKAGE_CONTACT "${PERCH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# The binaries are stripped as Debian strips them, by a script of ours in place of CPack's strip.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PERCH_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian/StripBinaries.cmake")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL agent reference tools settings settings-dev docs)

# Reproducible packages: the changelogs' date and every file's time in the packages are the time
# of the source's last commit (SOURCE_DATE_EPOCH, unless the environment sets it), read at
# configure time; `cpack` gets it through the project's CPack configuration below.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE git_failed
                        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
        if(NOT git_failed AND commit_time MATCHES "^[0-9]+$")
            set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
        endif()
    endif()
endif()
set(PERCH_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/debian/CPackProjectConfig.cmake")

# perch_package(COMPONENT NAME SECTION SUMMARY DESCRIPTION [DEPENDS ...] [RECOMMENDS ...]
#               [ARCHITECTURE arch]): the package of COMPONENT, with a copyright file and a
# changelog in its documentation folder, as Debian wants in every package.
function(perch_package COMPONENT)
    cmake_parse_arguments(ARG "" "NAME;SECTION;SUMMARY;DESCRIPTION;ARCHITECTURE"
                          "DEPENDS;RECOMMENDS" ${ARGN})
    string(TOUPPER "${COMPONENT}" C)
    set(CPACK_DEBIAN_${C}_PACKAGE_NAME "${ARG_NAME}" PARENT_SCOPE)
    set(CPACK_DEBIAN_${C}_PACKAGE_SECTION "${ARG_SECTION}" PARENT_SCOPE)
    # The long description in lines of at most 72 characters.
    string(REPLACE " " ";" words "${ARG_DESCRIPTION}")
    set(line "")
    set(text "")
    foreach(word IN LISTS words)
        string(LENGTH "${line} ${word}" length)
        if(line STREQUAL "")
            set(line "${word}")
        elseif(length GREATER 72)
            string(APPEND text "${line}\n")
            set(line "${word}")
        else()
            string(APPEND line " ${word}")
        endif()
    endforeach()
    set(CPACK_COMPONENT_${C}_DESCRIPTION "${ARG_SUMMARY}\n${text}${line}" PARENT_SCOPE)
    if(ARG_DEPENDS)
        string(JOIN ", " depends ${ARG_DEPENDS})
        set(CPACK_DEBIAN_${C}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
    endif()
    if(ARG_RECOMMENDS)
        string(JOIN ", " recommends ${ARG_RECOMMENDS})
        set(CPACK_DEBIAN_${C}_PACKAGE_RECOMMENDS "${recommends}" PARENT_SCOPE)
    endif()
    if(ARG_ARCHITECTURE)
        set(CPACK_DEBIAN_${C}_PACKAGE_ARCHITECTURE "${ARG_ARCHITECTURE}" PARENT_SCOPE)
    endif()

    set(doc "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ARG_NAME}")
    set(PACKAGE "${ARG_NAME}")
    set(folder "${CMAKE_BINARY_DIR}/debian/${ARG_NAME}")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in" "${folder}/copyright" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${folder}/changelog" @ONLY)
    add_custom_command(OUTPUT "${folder}/changelog.gz"
        COMMAND gzip -9 -n -c "${folder}/changelog" > "${folder}/changelog.gz"
        DEPENDS "${folder}/changelog" VERBATIM)
    add_custom_target(changelog-${ARG_NAME} ALL DEPENDS "${folder}/changelog.gz")
    install(FILES "${folder}/copyright" "${folder}/changelog.gz" DESTINATION "${doc}"
            COMPONENT ${COMPONENT})
    # The lintian tags this package carries by design, each with its reason.
    set(overrides "${PROJECT_SOURCE_DIR}/cmake/debian/${ARG_NAME}.lintian-overrides.in")
    if(EXISTS "${overrides}")
        configure_file("${overrides}" "${folder}/lintian-overrides/${ARG_NAME}" @ONLY)
        install(FILES "${folder}/lintian-overrides/${ARG_NAME}"
                DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" COMPONENT ${COMPONENT})
    endif()
endfunction()

# Where lintian sees the bundles, the documentation and the data sources: the folders in the
# packages, without their leading "/" (for the overrides).
string(REGEX REPLACE "^/" "" PERCH_PACKAGED_BUNDLEDIR
       "${CPACK_PACKAGING_INSTALL_PREFIX}/${PERCH_INSTALL_BUNDLEDIR}")
string(REGEX REPLACE "^/" "" PERCH_PACKAGED_DOCDIR
       "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
if(IS_ABSOLUTE "${PERCH_INSTALL_DATA_SOURCES_DIR}")
    string(REGEX REPLACE "^/" "" PERCH_PACKAGED_DATA_SOURCES_DIR "${PERCH_INSTALL_DATA_SOURCES_DIR}")
else()
    string(REGEX REPLACE "^/" "" PERCH_PACKAGED_DATA_SOURCES_DIR
           "${CPACK_PACKAGING_INSTALL_PREFIX}/${PERCH_INSTALL_DATA_SOURCES_DIR}")
endif()

string(TIMESTAMP PERCH_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

perch_package(agent NAME perch-agent SECTION utils
    SUMMARY "scanner-button tray agent, for vendors to ship in their application"
    DESCRIPTION "The Perch agent sits in the desktop's tray beside a scanning application, \
watches the scanner's button through the vendor's data-source plug-in and starts the \
application when the button is pressed. This package holds the agent's bundle, for a vendor \
to copy into its application's bundle, perchctl, and PerchSANE.ds, the data source for \
scanners that SANE drives."
    DEPENDS libqt6svg6
    RECOMMENDS qt6-image-formats-plugins)
perch_package(reference NAME perchscan SECTION utils
    SUMMARY "scanning application for SANE scanners, with the Perch agent"
    DESCRIPTION "PerchScan.app scans with any SANE scanner, from the scanner's button or the \
jobs in the Perch agent's menu, into PDF, PNG, JPEG or TIFF documents in a folder, a mail, a \
print or an application; the agent is inside its bundle. Not for vendors' packages."
    DEPENDS libqt6svg6
    RECOMMENDS perch-tools xdg-utils)
perch_package(tools NAME perch-tools SECTION devel
    SUMMARY "tools for testing the Perch agent in vendors' CI"
    DESCRIPTION "The simulated scanner's data source PerchSimulator.ds (driven by perchctl \
scanner), perch-tray-host, a desktop's tray on the session bus that reads and clicks the \
agent's menu, and libsane-perchtest, a SANE backend with pretend scanners whose buttons a \
file sets."
    DEPENDS libqt6svg6
    RECOMMENDS perch-agent libsane1)
perch_package(settings NAME libperchsettings${PROJECT_VERSION_MAJOR} SECTION libs
    SUMMARY "writes the preferences file that the Perch agent reads"
    DESCRIPTION "libperchsettings lets a scanning application written in any language with a \
C interface write the settings and scan jobs that the Perch agent reads.")
# The library's symbols and shlibs files, for the packages that link it, and the trigger that runs
# ldconfig once it is installed. CPack would add maintainer scripts calling ldconfig as well to a
# package it runs dpkg-shlibdeps on that holds a library in /usr/lib, so this package's Depends
# come from dpkg-shlibdeps run by the project's CPack configuration instead.
set(settings_control "${CMAKE_BINARY_DIR}/debian/libperchsettings${PROJECT_VERSION_MAJOR}")
file(WRITE "${settings_control}/shlibs" "libperchsettings ${PROJECT_VERSION_MAJOR} \
libperchsettings${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
file(WRITE "${settings_control}/triggers" "activate-noawait ldconfig\n")
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/libperchsettings0.symbols"
               "${settings_control}/symbols" COPYONLY)
set(CPACK_DEBIAN_SETTINGS_PACKAGE_CONTROL_EXTRA "${settings_control}/shlibs"
    "${settings_control}/symbols" "${settings_control}/triggers")
set(CPACK_DEBIAN_SETTINGS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SETTINGS_PACKAGE_SHLIBDEPS OFF)
perch_package(settings-dev NAME libperchsettings-dev SECTION libdevel
    SUMMARY "development files for libperchsettings and Perch data sources"
    DESCRIPTION "The headers PerchSettings.h and PerchDataSource.h (the data-source plug-in \
interface, with the data sources' folder of this build), the link library, a pkg-config file \
(perchsettings) and a CMake package (find_package(PerchSettings)), and the static archive \
libperchsettings.a."
    DEPENDS libplist-dev)
set(CPACK_COMPONENT_SETTINGS-DEV_DEPENDS settings)
perch_package(docs NAME perch-doc SECTION doc ARCHITECTURE all
    SUMMARY "documentation of the Perch agent for vendors"
    DESCRIPTION "How to ship the agent, the D-Bus link protocol, the data-source plug-in \
interface, the preferences file, the SANE data source and desktop integration, and an example \
vendor tree.")

configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/CPackProjectConfig.cmake.in"
               "${CMAKE_BINARY_DIR}/debian/CPackProjectConfig.cmake.configured" @ONLY)
file(GENERATE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}"
     INPUT "${CMAKE_BINARY_DIR}/debian/CPackProjectConfig.cmake.configured")
include(CPack)
