# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads), run
# under Wine. The C and C++ run time is linked statically into every program;
# the editor needs only Qt's DLLs beside it (scripts/setup-qt-windows builds
# them with the run time inside each).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Qt for Windows, as scripts/setup-qt-windows installs it: its packages live
# outside the mingw root, and its build tools (moc, rcc, uic) are the host's.
set(DUSKMOOR_QT_WINDOWS "" CACHE PATH "Qt for Windows (mingw-w64), from scripts/setup-qt-windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUSKMOOR_QT_WINDOWS)
get_property(_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(DUSKMOOR_QT_WINDOWS AND NOT EXISTS "${DUSKMOOR_QT_WINDOWS}/lib/cmake/Qt6/Qt6Config.cmake"
   AND NOT _in_try_compile AND (DUSKMOOR_BUILD_GUI OR NOT DEFINED DUSKMOOR_BUILD_GUI))
  message(FATAL_ERROR "No Qt for Windows in ${DUSKMOOR_QT_WINDOWS}: run scripts/setup-qt-windows, "
    "set DUSKMOOR_QT_WINDOWS to another Qt for mingw-w64, or leave the editor out with -DDUSKMOOR_BUILD_GUI=OFF")
endif()
if(DUSKMOOR_QT_WINDOWS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${DUSKMOOR_QT_WINDOWS}")
  list(PREPEND CMAKE_PREFIX_PATH "${DUSKMOOR_QT_WINDOWS}/lib/cmake")
  if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
  endif()
endif()

# ctest and gtest_discover_tests start the .exe files through Wine, in a
# prefix and a home of the build's own, with Wine's menu builder off, so
# that no one's ~/.wine, menu, desktop or documents are touched.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/home)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix HOME=${CMAKE_BINARY_DIR}/home WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine)
endif()
