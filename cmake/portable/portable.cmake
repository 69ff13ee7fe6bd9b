# The portable folder for Linux systems outside Debian's family (SteamOS,
# Fedora, Arch, ...), made from the same build as the Debian package:
#   cd build && cpack -G TGZ      (duskmoor-editor-<version>-linux-x86_64.tar.gz)
# One folder, duskmoor-editor-<version>-linux-x86_64/: bin/ both programs and
# qt.conf, lib/ Qt and the libraries it loads that a desktop cannot be
# expected to have, plugins/ Qt's plugins, share/ the menu entry, icon and
# file type for install.sh, licenses/ the licences of all of it, and the
# player's guide README.txt. It is the install component "portable", which a
# plain `cmake --install` and the Debian package leave out.

find_package(Qt6 REQUIRED COMPONENTS Core)
find_program(DUSKMOOR_PATCHELF patchelf DOC "patchelf, which gives the portable folder's libraries their path")

set(DUSKMOOR_PORTABLE_NAME ${DUSKMOOR_PACKAGE}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(portable_dir ${CMAKE_CURRENT_LIST_DIR})

# The programs find the folder's libraries from the link on: $ORIGIN/../lib
# as DT_RPATH, which (unlike RUNPATH) also serves the libraries and plugins
# they load, and comes before LD_LIBRARY_PATH. Given to the linker directly:
# CMake's BUILD_RPATH ends the path in an empty entry, which the loader reads
# as the current folder. Installed for the Debian package or under a prefix,
# the programs lose it again.
# CMake's own library path stays off these two (Qt's project defaults would
# give it one, and the build one padding of empty entries to fit it).
foreach(program duskmoor-editor duskmoor-save)
  set_target_properties(${program} PROPERTIES SKIP_BUILD_RPATH ON INSTALL_RPATH "")
  set_property(TARGET ${program} APPEND_STRING PROPERTY LINK_FLAGS " -Wl,--disable-new-dtags -Wl,-rpath,'\$ORIGIN/../lib'")
endforeach()
install(CODE "
  foreach(program duskmoor-editor duskmoor-save)
    file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
  endforeach()")

# The plugins a desktop needs of the editor: the windows of X11 and Wayland
# (with the xdg shell and client-side decorations GNOME wants, and the
# Wayland platform's EGL variant, which answers to QT_QPA_PLATFORM=wayland),
# the compose key and IBus input, and the desktop portal's theme. No image
# format plugin: the editor reads only PNG, which Qt Gui decodes itself. No
# GTK theme: it would load GTK, whose GLib must be the system's.
set(plugins
  platforms libqxcb.so
  platforms libqwayland-generic.so
  platforms libqwayland-egl.so
  wayland-shell-integration libxdg-shell.so
  wayland-decoration-client libbradient.so
  wayland-graphics-integration-client libqt-plugin-wayland-egl.so
  platforminputcontexts libcomposeplatforminputcontextplugin.so
  platforminputcontexts libibusplatforminputcontextplugin.so
  platformthemes libqxdgdesktopportal.so)

set(portable COMPONENT portable EXCLUDE_FROM_ALL)
# As built: install(TARGETS) would take the library path out.
install(PROGRAMS $<TARGET_FILE:duskmoor-editor> $<TARGET_FILE:duskmoor-save> DESTINATION bin ${portable})
install(FILES ${portable_dir}/qt.conf DESTINATION bin ${portable})
# Qt's German texts, for a system that has none of its own Qt's: where
# qt.conf puts Qt's translations, the folder's own.
find_file(DUSKMOOR_QTBASE_DE qtbase_de.qm PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
  /usr/share/qt6/translations NO_DEFAULT_PATH DOC "Qt's German catalogue, from Debian's qt6-translations-l10n")
if(NOT DUSKMOOR_QTBASE_DE)
  message(FATAL_ERROR "qtbase_de.qm is missing: the portable folder must carry Qt's German texts "
    "(scripts/setup installs qt6-translations-l10n)")
endif()
install(FILES ${DUSKMOOR_QTBASE_DE} DESTINATION translations ${portable})
install(CODE "
  set(DUSKMOOR_QT_PLUGIN_DIR \"${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}\")
  set(DUSKMOOR_PLUGINS \"${plugins}\")
  set(DUSKMOOR_TRANSLATIONS \"${DUSKMOOR_QTBASE_DE}\")
  set(DUSKMOOR_PATCHELF \"${DUSKMOOR_PATCHELF}\")
  set(DUSKMOOR_STRIP \"${CMAKE_STRIP}\")
  include(\"${portable_dir}/deploy.cmake\")" ${portable})

# What install.sh puts under ~/.local/share, laid out as it lands there.
install(FILES ${desktop_dir}/${DUSKMOOR_APP_ID}.desktop DESTINATION share/applications ${portable})
install(FILES ${desktop_dir}/duskmoor-editor.xml DESTINATION share/mime/packages ${portable})
foreach(size 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME duskmoor-editor.png ${portable})
endforeach()
# The oldest C library and C++ library the folder runs with: the newest
# symbol versions its programs and bundled libraries ask for (objdump -T), as
# Debian 12's Qt and GCC 12 give them. README.txt and install.sh name them;
# scripts/test-portable checks them against the built folder.
set(DUSKMOOR_PORTABLE_GLIBC 2.35)
set(DUSKMOOR_PORTABLE_GLIBCXX 3.4.30)
set(DUSKMOOR_PORTABLE_CXXABI 1.3.13)
configure_file(${portable_dir}/install.sh.in ${generated}/portable/install.sh @ONLY)
install(PROGRAMS ${generated}/portable/install.sh DESTINATION . ${portable})

set(DUSKMOOR_PORTABLE_TITLE "Duskmoor Character Editor ${PROJECT_VERSION} for Linux (x86-64)")
string(LENGTH "${DUSKMOOR_PORTABLE_TITLE}" length)
string(REPEAT "=" ${length} DUSKMOOR_PORTABLE_RULE)
configure_file(${portable_dir}/README.txt.in ${generated}/portable/README.txt @ONLY)
configure_file(${portable_dir}/qt-notice.txt.in ${generated}/portable/Qt.txt @ONLY)
install(FILES ${generated}/portable/README.txt ${PROJECT_SOURCE_DIR}/examples/demo.sav DESTINATION . ${portable})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt ${portable})
install(FILES ${generated}/portable/Qt.txt DESTINATION licenses ${portable})

# cpack -G TGZ packs that component alone, in a folder of the archive's name.
set(CPACK_PROJECT_CONFIG_FILE ${generated}/portable/cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"TGZ\")
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};${PROJECT_NAME};portable;/\")
  set(CPACK_PACKAGE_FILE_NAME \"${DUSKMOOR_PORTABLE_NAME}\")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX \"/\")
  # deploy.cmake strips the programs; the rest comes stripped from Debian.
  set(CPACK_STRIP_FILES OFF)
endif()
")
