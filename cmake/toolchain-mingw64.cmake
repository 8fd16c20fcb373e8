# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread model, which has the
# C++20 thread library) against the libraries scripts/build-windows-deps.sh installs.
#
# The prefix of those libraries: -DCORVANE_WINDEPS_PREFIX=..., else the environment variable of
# the same name, else the "current" build in the default cache folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${CORVANE_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CORVANE_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

if(NOT CORVANE_WINDEPS_PREFIX)
    if(DEFINED ENV{CORVANE_WINDEPS_PREFIX})
        set(CORVANE_WINDEPS_PREFIX "$ENV{CORVANE_WINDEPS_PREFIX}")
    elseif(DEFINED ENV{CORVANE_WINDEPS_DIR})
        set(CORVANE_WINDEPS_PREFIX "$ENV{CORVANE_WINDEPS_DIR}/current/prefix")
    else()
        set(CORVANE_WINDEPS_PREFIX "$ENV{HOME}/.cache/corvane/windeps/current/prefix")
    endif()
endif()
set(CORVANE_WINDEPS_PREFIX "${CORVANE_WINDEPS_PREFIX}" CACHE PATH "Prefix of the Windows libraries")
# try_compile projects get the toolchain file again but not the cache: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_WINDEPS_PREFIX)

# Libraries and headers come from the prefix and the compiler's own sysroot only; programs (moc,
# the host Qt tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${CORVANE_WINDEPS_PREFIX}" /usr/${CORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${CORVANE_WINDEPS_PREFIX}/lib/pkgconfig:${CORVANE_WINDEPS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")

# No interprocedural register allocation: with it, GCC lets a caller keep values in registers
# the callee is known not to touch, which holds only for the callee's copy in the caller's own
# object. A template instantiated in many objects (std::mt19937's _M_gen_rand, in Qt and in the
# project) is one COMDAT copy in the linked program, taken from whichever object comes first,
# and on Windows that copy may clobber what the caller kept: seen as a crash in Qt's
# QRandomGenerator, when a test program's own std::mt19937 copy was linked (every QSaveFile).
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra")

# Every library is static, and so is the compiler's runtime: one executable, no DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")

# Qt's code generators (moc, uic, rcc) run on the build machine: Debian's qt6-base-dev-tools, of
# the same version as the cross-built Qt.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the host Qt tools")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake files of the host Qt")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QT_HOST_PATH QT_HOST_PATH_CMAKE_DIR)
