# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers (POSIX thread model, which
# std::thread needs). The dependencies' prefix (scripts/windows.sh) goes in CMAKE_PREFIX_PATH or
# QX_WINDOWS_PREFIX; programs built here run on Linux under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QX_MINGW_HOST x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${QX_MINGW_HOST}-gcc-posix ${QX_MINGW_HOST}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QX_MINGW_HOST}-g++-posix ${QX_MINGW_HOST}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QX_MINGW_HOST}-windres REQUIRED)

if(DEFINED ENV{QX_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH $ENV{QX_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${QX_MINGW_HOST} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without Wine nothing built here can run: the dependencies' builds need none, but this project's
# tests and their discovery do, and it stops at configure time (cmake/windows-setup.cmake).
find_program(QX_WINE NAMES wine)
if(QX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_WINE})
else()
  get_property(qx_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
  if(NOT qx_in_try_compile)
    message(WARNING "Wine was not found (no \"wine\" on the PATH): programs built with this toolchain "
      "cannot run here, so CMAKE_CROSSCOMPILING_EMULATOR is left unset")
  endif()
endif()
