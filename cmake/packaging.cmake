# Elsewhere than on Windows the programs are installed the way a Linux
# desktop expects them, and packed as a Debian package.
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-unix.cmake)
  return()
endif()

# A portable ZIP: the programs in one folder with everything they load beside
# them, to be unpacked anywhere and run; nothing is installed or registered.
#   cpack -G ZIP -C Release        (in the build folder)
# On Windows windeployqt adds Qt's DLLs and plugins to the editor, and with
# MSVC the C++ run time goes in too. The mingw-w64 build links its run time
# statically and needs nothing beside its .exe files.

if(TARGET duskmoor-editor)
  install(TARGETS duskmoor-editor RUNTIME DESTINATION .)
  if(WIN32)
    # Qt6_DIR is <Qt>/lib/cmake/Qt6; windeployqt sits in <Qt>/bin.
    find_program(DUSKMOOR_WINDEPLOYQT NAMES windeployqt windeployqt6
      HINTS "${Qt6_DIR}/../../../bin" DOC "Qt's windeployqt, which copies what the editor loads")
    if(NOT DUSKMOOR_WINDEPLOYQT)
      message(FATAL_ERROR "windeployqt not found beside Qt (${Qt6_DIR}); set DUSKMOOR_WINDEPLOYQT")
    endif()
    # Runs at install time, in the folder CPack stages the ZIP in.
    install(CODE "
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      execute_process(
        COMMAND \"${DUSKMOOR_WINDEPLOYQT}\" --release --no-translations --no-system-d3d-compiler
                --no-opengl-sw --dir \"\${dir}\" \"\${dir}/duskmoor-editor.exe\"
        COMMAND_ERROR_IS_FATAL ANY)
    ")
  endif()
endif()

if(MSVC)
  # vcruntime and the universal C run time beside the programs, so that the
  # ZIP runs on a machine without the Visual C++ redistributable.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  set(CMAKE_INSTALL_UCRT_LIBRARIES ON)
  include(InstallRequiredSystemLibraries)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/demo.sav DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME duskmoor-editor)
set(CPACK_PACKAGE_VENDOR "Duskmoor character editor")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Edits the party characters of a Duskmoor savegame")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Named duskmoor-editor-1.0.0-win64.zip on Windows (CPack's system name), with
# one folder inside, named like the ZIP.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
