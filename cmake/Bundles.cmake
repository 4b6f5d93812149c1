# Lays out a bundle folder (NAME.app, NAME.ds, ...) in the build tree:
#   Contents/Info.plist            configured from INFO_PLIST
#   Contents/MacOS/<executable>    TARGET's output
#   Contents/Resources/...         every file under RESOURCES_DIR, tree kept
# and keeps both on the target for perch_install_bundle.
function(perch_bundle TARGET)
    cmake_parse_arguments(ARG "" "BUNDLE_DIR;INFO_PLIST;RESOURCES_DIR" "" ${ARGN})
    set_target_properties(${TARGET} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${ARG_BUNDLE_DIR}/Contents/MacOS"
        LIBRARY_OUTPUT_DIRECTORY "${ARG_BUNDLE_DIR}/Contents/MacOS"
        PERCH_BUNDLE_DIR "${ARG_BUNDLE_DIR}"
        PERCH_BUNDLE_RESOURCES "${ARG_RESOURCES_DIR}")
    configure_file("${ARG_INFO_PLIST}" "${ARG_BUNDLE_DIR}/Contents/Info.plist" @ONLY)
    if(ARG_RESOURCES_DIR)
        file(GLOB_RECURSE resources RELATIVE "${ARG_RESOURCES_DIR}"
             CONFIGURE_DEPENDS "${ARG_RESOURCES_DIR}/*")
        foreach(resource IN LISTS resources)
            configure_file("${ARG_RESOURCES_DIR}/${resource}"
                           "${ARG_BUNDLE_DIR}/Contents/Resources/${resource}" COPYONLY)
        endforeach()
    endif()
endfunction()
