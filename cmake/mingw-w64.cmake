# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads), running what is built
# under Wine. The libraries that Debian does not package for mingw are installed under
# TARNWICK_WINDOWS_DEPS by scripts/windows-deps.sh, and Qt under TARNWICK_WINDOWS_QT by
# scripts/windows-qt.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The toolchain is read again for every check CMake compiles; these must reach it there too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_DEPS TARNWICK_WINDOWS_QT)
# Only these roots are searched, so Qt's prefix must be one of them.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TARNWICK_WINDOWS_DEPS} ${TARNWICK_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Libraries other than the C++ runtime are linked in: zlib's import library would make every program
# need zlib1.dll, which Windows does not have.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib)
set(ZLIB_USE_STATIC_LIBS ON)
# The C++ runtime stays a DLL (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll), the one the
# Qt DLLs use, so a window program holds a single C++ runtime; the programs ship with it.

# The cross-compiled Qt runs its code generators (moc, uic, rcc) from the host's Qt of the same version.
if(TARNWICK_WINDOWS_QT)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
