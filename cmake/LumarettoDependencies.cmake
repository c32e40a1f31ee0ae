# Every library the program and its tests use, found once and exposed as targets.

find_package(Qt6 6.4 REQUIRED COMPONENTS
    Core Gui Widgets OpenGL OpenGLWidgets Xml Svg SvgWidgets Network Concurrent Test)
# Qt6::GuiPrivate and Qt6::CorePrivate come with qt6-base-private-dev.

find_package(Threads REQUIRED)

find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(dep_opencv INTERFACE)
# SYSTEM: otherwise C++20 floods the build with deprecated-enum warnings from OpenCV headers
target_include_directories(dep_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(dep_opencv INTERFACE ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})

find_package(ZLIB REQUIRED)
find_package(GIF 5 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux libwebpdemux)
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(astcenc REQUIRED CONFIG)
# DXT (BC1-3) blocks, libsquish-dev
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)
find_library(SQUISH_LIB squish REQUIRED)
add_library(dep_squish INTERFACE)
target_include_directories(dep_squish SYSTEM INTERFACE ${SQUISH_INCLUDE_DIR})
target_link_libraries(dep_squish INTERFACE ${SQUISH_LIB})
find_library(ZOPFLIPNG_LIB zopflipng REQUIRED)
add_library(dep_zopflipng INTERFACE)
target_link_libraries(dep_zopflipng INTERFACE ${ZOPFLIPNG_LIB})

# stb_image / stb_image_write (header-only, libstb-dev)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(dep_stb INTERFACE)
target_include_directories(dep_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(LUMARETTO_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()

# Android's ETC1 codec (android-libetc1-dev): an independent ETC1 reference for the
# tests, the fixture generator and the benchmark only; the program never links it.
find_path(ETC1_REFERENCE_INCLUDE_DIR etc1.h PATH_SUFFIXES android/ETC1)
find_library(ETC1_REFERENCE_LIB ETC1 PATH_SUFFIXES android)
if(ETC1_REFERENCE_INCLUDE_DIR AND ETC1_REFERENCE_LIB)
    add_library(dep_etc1_reference INTERFACE)
    target_include_directories(dep_etc1_reference SYSTEM INTERFACE ${ETC1_REFERENCE_INCLUDE_DIR})
    target_link_libraries(dep_etc1_reference INTERFACE ${ETC1_REFERENCE_LIB})
endif()
