# Windows x86-64 programs built on Linux with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The "posix" flavour of the compiler has std::thread and friends; the "win32" one has not.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVAN_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVAN_MINGW_TRIPLE}-g++-posix ${KORVAN_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KORVAN_MINGW_TRIPLE}-gcc-posix ${KORVAN_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KORVAN_MINGW_TRIPLE}-windres)

# Libraries and headers come from the target's tree only; programs (the compiler) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
