# One ctest entry per GoogleTest suite instead of one per case: every case of a
# sanitizer build paid for starting its own process, which took a third of the
# suite's time. Large suites are cut into parts of at most `PART_SIZE` cases so that
# slow ones (the catalogue's conversions) still run side by side. A failing entry
# shows GoogleTest's own report, which names every failed case.
#
#   movara_gtest_groups(TARGET [PART_SIZE n] [PROPERTIES prop value ...])
#
# The cases are listed when ctest starts (as gtest_discover_tests' PRE_TEST mode
# does), so a rebuilt executable never runs with an old list.

set(_movara_gtest_groups_impl ${CMAKE_CURRENT_LIST_DIR}/GtestGroupsAddTests.cmake)

function(movara_gtest_groups target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART_SIZE" "PROPERTIES")
    if(NOT arg_PART_SIZE)
        set(arg_PART_SIZE 12)
    endif()
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake)
    # Bracket arguments keep the property values as they are.
    set(props "")
    foreach(p IN LISTS arg_PROPERTIES)
        string(APPEND props " [==[${p}]==]")
    endforeach()
    file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${_movara_gtest_groups_impl}]==])
movara_gtest_groups_add([==[$<TARGET_FILE:${target}>]==] [==[${target}]==] ${arg_PART_SIZE}${props})
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
