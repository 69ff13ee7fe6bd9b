# Elsewhere than on Windows the programs are installed the way a Linux
# desktop expects them, and packed as a Debian package.
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-unix.cmake)
  return()
endif()

# A portable ZIP: the programs in one folder with everything they load beside
# them, to be unpacked anywhere and run; nothing is installed or registered.
#   cpack -G ZIP        (in the mingw build folder)
# The mingw-w64 build links the C and C++ run time into every program and
# every Qt DLL, so only Qt's DLLs and plugins go beside the editor.

if(TARGET duskmoor-editor)
  install(TARGETS duskmoor-editor RUNTIME DESTINATION .)
  if(WIN32)
    # Laid out as in bin/ (app/CMakeLists.txt): the DLLs beside the .exe, the
    # plugins in folders named for their kind, where Qt looks for them. Qt's
    # targets are seen where Qt was found, so it is found here too.
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    install(IMPORTED_RUNTIME_ARTIFACTS ${DUSKMOOR_QT_DLLS} RUNTIME DESTINATION .)
    set(plugins ${DUSKMOOR_QT_PLUGINS})
    while(plugins)
      list(POP_FRONT plugins folder plugin)
      install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} RUNTIME DESTINATION ${folder} LIBRARY DESTINATION ${folder})
    endwhile()
    # Qt is LGPL-3.0: its licence texts and where its source is go with it.
    # Qt6_DIR is <Qt>/lib/cmake/Qt6.
    cmake_path(GET Qt6_DIR PARENT_PATH qt_prefix)
    cmake_path(GET qt_prefix PARENT_PATH qt_prefix)
    cmake_path(GET qt_prefix PARENT_PATH qt_prefix)
    if(NOT EXISTS ${qt_prefix}/licenses)
      message(FATAL_ERROR "Qt's licence texts are not in ${qt_prefix}/licenses; the ZIP must carry them "
        "(scripts/setup-qt-windows puts them there)")
    endif()
    install(DIRECTORY ${qt_prefix}/licenses/ DESTINATION licenses/Qt)
    # Qt's own German texts (its dialogs, a field's context menu), in the
    # folder beside the editor where app::useLanguage looks; the editor's own
    # are built into it.
    install(FILES ${DUSKMOOR_QTBASE_DE} DESTINATION translations)
    set(qt_source "the Qt ${Qt6_VERSION} source it was built from")
    if(EXISTS ${qt_prefix}/licenses/SOURCE.txt)
      file(READ ${qt_prefix}/licenses/SOURCE.txt qt_source)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/qt-notice.txt.in ${PROJECT_BINARY_DIR}/qt-notice.txt @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/qt-notice.txt DESTINATION licenses RENAME Qt.txt)
    # Qt's DLLs come with their debug sections (a third of Qt6Gui.dll);
    # CPACK_STRIP_FILES reaches only the project's own programs.
    install(CODE "
      file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
      foreach(dll IN LISTS dlls)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"Cannot strip \${dll}\")
        endif()
      endforeach()")
  endif()
endif()

# The player's guide, the licence and the demo beside the programs, as .txt
# files that Windows opens with a double click. The guide is kept with Unix
# line ends and written with Windows' here, which every Notepad shows as
# lines; the README, written for a web page, stays out.
configure_file(${PROJECT_SOURCE_DIR}/docs/PLAYERS-GUIDE.txt ${PROJECT_BINARY_DIR}/Players-guide.txt
  @ONLY NEWLINE_STYLE WIN32)
install(FILES ${PROJECT_BINARY_DIR}/Players-guide.txt ${PROJECT_SOURCE_DIR}/examples/demo.sav DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# And an installer for the player alone, from cmake/windows/NSIS.template.in:
#   cpack -G NSIS       (makensis from Debian's nsis package)
set(CPACK_GENERATOR ZIP)
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/windows/cpack-options.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Duskmoor editor")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "DuskmoorEditor")
set(CPACK_NSIS_DISPLAY_NAME "Duskmoor character editor")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_DUSKMOOR_NSIS_ICON ${PROJECT_SOURCE_DIR}/assets/duskmoor.ico)
set(CPACK_DUSKMOOR_NSIS_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DUSKMOOR_NSIS_VERSION4 ${PROJECT_VERSION}.0)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CPACK_DUSKMOOR_NSIS_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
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
