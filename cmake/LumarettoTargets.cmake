# Helpers that turn folders of sources into targets, so adding a file needs no
# edit of a CMakeLists.

# Collects the C++ sources below DIR, leaving out platform layers for other systems.
function(lumaretto_collect_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp ${dir}/*.qrc)
    list(FILTER found EXCLUDE REGEX "/platform/(macos|windows)/")
    set(${out} ${found} PARENT_SCOPE)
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
            set_tests_properties(${target} PROPERTIES LABELS "gl")
        else()
            set(platform "QT_QPA_PLATFORM=offscreen")
        endif()
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "${platform};LUMARETTO_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;ASAN_OPTIONS=detect_leaks=0"
            TIMEOUT 600)
    endforeach()
endfunction()
