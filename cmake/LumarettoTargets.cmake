# Helpers that make one static library per level and register the tests.

# lumaretto_add_level(<target> FOLDER <name> SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A level's headers are included with their folder ("base/error.h"). Each level gets
# an include root of its own in the build tree that holds only a link to its folder,
# and sees other levels only through what it links: an include that climbs to a
# level it does not depend on is not found, so the build refuses back-edges.
function(lumaretto_add_level target)
    cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(${target} STATIC ${ARG_SOURCES})
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${ARG_FOLDER})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${ARG_FOLDER} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# One test executable per tst_<unit>.cpp. Tests named tst_gl_* need an X server
# (OpenGL is not available on the offscreen platform).
function(lumaretto_add_tests dir)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        file(RELATIVE_PATH rel ${dir} ${src})
        get_filename_component(reldir ${rel} DIRECTORY)
        string(REPLACE "/" "_" prefix "${reldir}")
        if(prefix)
            set(target "${prefix}_${name}")
        else()
            set(target "${name}")
        endif()
        add_executable(${target} ${src})
        target_link_libraries(${target} PRIVATE lumaretto_testsupport)
        add_test(NAME ${target} COMMAND ${target})
        if(name MATCHES "^tst_gl_")
            set(platform "QT_QPA_PLATFORM=xcb")
            # One X display for all: windows of parallel tests would take each
            # other's focus and cover each other, and a covered view draws nothing.
            set_tests_properties(${target} PROPERTIES LABELS "gl" RESOURCE_LOCK x_display)
        else()
            set(platform "QT_QPA_PLATFORM=offscreen")
        endif()
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "${platform};LUMARETTO_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;ASAN_OPTIONS=detect_leaks=0"
            TIMEOUT 600)
    endforeach()
endfunction()
