# The layers of src/ are the build's: every folder names the folders it may include, and the
# target that compiles it is checked against that list before any of its files is compiled, so a
# wrong include fails the build with the file and line instead of passing review unnoticed.
#
#   korvis_layer(TARGET FOLDER [MAY_INCLUDE folder...])
#
# FOLDER is relative to src/ (interface/kit is a folder of its own); it may always include
# itself, and includes without a folder ("moc_x.cpp", library headers) are not the check's.
# The rule is on what a file includes itself: a value of a lower layer may still reach a view
# through a header of the layer in between.
set(KORVIS_LAYER_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/check_layer.cmake")

function(korvis_layer target folder)
    cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "MAY_INCLUDE")
    file(GLOB files CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/src/${folder}/*.h" "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
    string(REPLACE "/" "_" name "${folder}")
    set(stamp "${PROJECT_BINARY_DIR}/layers/${name}.checked")
    list(JOIN layer_MAY_INCLUDE "," allowed)
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src" "-DFOLDER=${folder}"
                "-DALLOWED=${allowed}" "-DSTAMP=${stamp}" -P "${KORVIS_LAYER_SCRIPT}"
        DEPENDS ${files} "${KORVIS_LAYER_SCRIPT}"
        COMMENT "Checking the includes of src/${folder}"
        VERBATIM)
    add_custom_target(korvis_layer_${name} DEPENDS "${stamp}")
    add_dependencies(${target} korvis_layer_${name})
endfunction()
