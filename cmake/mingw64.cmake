# Cross build for Windows x86-64 (PE32+).
set(VEXA_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
