# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The -posix
# compilers are the ones with std::thread; the plain names are the win32-thread
# variant.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VEL_MINGW}-windres)
set(CMAKE_AR ${VEL_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEL_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built for Windows (scripts/build-windows puts SDL2 and SDL2_mixer
# there) are searched beside the compiler's own.
set(CMAKE_FIND_ROOT_PATH /usr/${VEL_MINGW})
if(DEFINED ENV{VEL_WINDOWS_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VEL_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
