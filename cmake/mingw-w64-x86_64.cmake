# Cross build for Windows x64 with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

# The SDK built by scripts/windows-sdk lives outside the work tree.
if(NOT DEFINED TAMSEL_WIN64_SDK)
    if(DEFINED ENV{TAMSEL_WIN64_SDK})
        set(TAMSEL_WIN64_SDK "$ENV{TAMSEL_WIN64_SDK}")
    else()
        set(TAMSEL_WIN64_SDK "$ENV{HOME}/.cache/tamsel-win64")
    endif()
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${TAMSEL_WIN64_SDK}/prefix)
list(APPEND CMAKE_PREFIX_PATH ${TAMSEL_WIN64_SDK}/prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools (moc, rcc, uic) come from the build machine's own Qt.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt CMake packages")
