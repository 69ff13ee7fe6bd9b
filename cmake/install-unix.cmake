# Installs the programs where a Linux desktop looks for them, and makes a
# Debian package of that layout:
#   cmake --install build --prefix ~/.local     (or /usr/local, with sudo)
#   cd build && cpack -G DEB                    (duskmoor-editor_<version>_<arch>.deb)
# Under the prefix: bin/ the two programs, share/applications/ the menu entry,
# share/icons/hicolor/ the icon, share/metainfo/ what software centres show,
# share/mime/packages/ the savegame file type, share/man/man1/ the manual pages,
# share/doc/duskmoor-editor/ the README, the licence and the demo savegame.

include(GNUInstallDirs)

set(DUSKMOOR_PACKAGE duskmoor-editor)
# No web domain belongs to the project, so the desktop ID is a reverse-DNS
# name under "local" rather than under somebody else's domain.
set(DUSKMOOR_APP_ID local.duskmoor.editor)
set(DUSKMOOR_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DUSKMOOR_PACKAGE})
set(desktop_dir ${PROJECT_SOURCE_DIR}/desktop)
set(generated ${PROJECT_BINARY_DIR}/install-unix)

set(DUSKMOOR_DEB_MAINTAINER_DEFAULT "The Duskmoor character editor developers <maintainer@duskmoor-editor.invalid>")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(DUSKMOOR_DEB_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(DUSKMOOR_DEB_MAINTAINER "${DUSKMOOR_DEB_MAINTAINER_DEFAULT}" CACHE STRING
  "The Debian package's maintainer, \"Name <address>\" (DEBFULLNAME and DEBEMAIL when set)")
set(DUSKMOOR_PUBLIC_URL "" CACHE STRING
  "Where this repository's files are published on the web; gives the AppStream metadata its home page and screenshot")

# The release history in the AppStream metadata dates this version: the
# Debian changelog and the manual pages take their date from it, so that two
# builds of one version give the same files.
set(metainfo_in ${desktop_dir}/${DUSKMOOR_APP_ID}.metainfo.xml.in)
file(READ ${metainfo_in} metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\" date=\"([0-9]+)-([0-9]+)-([0-9]+)\"")
  message(FATAL_ERROR "${metainfo_in}: no <release version=\"...\" date=\"YYYY-MM-DD\"> found")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${metainfo_in}: the newest <release> is ${CMAKE_MATCH_1}, the project's version "
    "${PROJECT_VERSION}; add a <release> for ${PROJECT_VERSION} at the top of <releases>")
endif()
set(DUSKMOOR_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
# Days since 1970-01-01 of the civil date (the proleptic Gregorian calendar).
math(EXPR y "${CMAKE_MATCH_2}")
math(EXPR m "${CMAKE_MATCH_3}")
math(EXPR d "${CMAKE_MATCH_4}")
if(m LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
  math(EXPR mp "${m} + 9")
else()
  math(EXPR mp "${m} - 3")
endif()
math(EXPR yoe "${y} % 400")
math(EXPR days "(${y} / 400) * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + (153 * ${mp} + 2) / 5 + ${d} - 1 - 719468")
math(EXPR DUSKMOOR_RELEASE_EPOCH "${days} * 86400")
math(EXPR weekday "(${days} + 4) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdays ${weekday} weekday_name)
math(EXPR month_index "${m} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month_index} month_name)
set(DUSKMOOR_DEB_DATE "${weekday_name}, ${CMAKE_MATCH_4} ${month_name} ${CMAKE_MATCH_2} 00:00:00 +0000")

# --- the programs ------------------------------------------------------------

foreach(program duskmoor-save duskmoor-editor)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# --- the desktop: menu entry, icon, software centre, file type ---------------

if(TARGET duskmoor-editor)
  install(FILES ${desktop_dir}/${DUSKMOOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${desktop_dir}/duskmoor-editor.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
  # Every size the same artwork; the sixteen-colour icon.png is the window's own.
  foreach(size 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME duskmoor-editor.png)
  endforeach()

  # A screenshot needs a web address; without one the metadata shows none
  # rather than a made-up one.
  set(DUSKMOOR_METAINFO_WEB "")
  if(DUSKMOOR_PUBLIC_URL)
    string(REGEX REPLACE "/+$" "" url "${DUSKMOOR_PUBLIC_URL}")
    string(CONCAT DUSKMOOR_METAINFO_WEB
      "  <url type=\"homepage\">${url}</url>\n"
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>A savegame loaded, on the Thief's page</caption>\n"
      "      <image>${url}/docs/window.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>")
  endif()
  configure_file(${metainfo_in} ${generated}/${DUSKMOOR_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${DUSKMOOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

# --- manual pages, from their scdoc sources ----------------------------------

find_program(DUSKMOOR_SCDOC scdoc DOC "scdoc, which makes the manual pages from docs/man/*.scd")
if(DUSKMOOR_SCDOC)
  set(pages "")
  foreach(program duskmoor-save duskmoor-editor)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.scd)
    set(page ${generated}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DUSKMOOR_RELEASE_EPOCH}
              sh -c "\"$0\" < \"$1\" > \"$2\"" ${DUSKMOOR_SCDOC} ${source} ${page}
      COMMAND gzip -9nf ${page}
      DEPENDS ${source}
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(duskmoor-manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: the manual pages are neither built nor installed (scripts/setup installs it)")
endif()

# --- documents ---------------------------------------------------------------

# The Debian copyright file carries the licence in Debian's form.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n" "\n " license "${license}")
set(DUSKMOOR_LICENSE_TEXT " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/copyright.in ${generated}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in ${generated}/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${generated}/changelog ${generated}/changelog.gz
  DEPENDS ${generated}/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(duskmoor-changelog ALL DEPENDS ${generated}/changelog.gz)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${generated}/copyright ${generated}/changelog.gz DESTINATION ${DUSKMOOR_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.sav DESTINATION ${DUSKMOOR_DOCDIR}/examples)

# --- the portable folder, for other distributions ----------------------------

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET duskmoor-editor)
  include(${CMAKE_CURRENT_LIST_DIR}/portable/portable.cmake)
endif()

# --- the Debian package ------------------------------------------------------

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME ${DUSKMOOR_PACKAGE})
set(CPACK_PACKAGE_VENDOR "Duskmoor character editor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the party characters of Duskmoor savegames")
set(CPACK_PACKAGE_DESCRIPTION [[
Opens a savegame of the role-playing game Duskmoor and shows the six
characters of the party on pages of their own: the Fighter, the Thief, the
Monk, the Mage and the two companions. Experience, gold, food, attributes,
constitution, mental power, attack and parry can be changed within the
game's limits, and a character can rest. Saving writes the characters back
into the same file and keeps a backup of the savegame as it was.

For players who run the game under Wine, the editor finds the savegame
folder in the Wine prefix. The package also holds duskmoor-save, which shows
and edits a savegame from the command line.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUSKMOOR_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
# Qt's German texts (its dialogs, a field's context menu) come from the
# system's Qt, as the editor's own are built into it. Liberation Sans is the
# narrow face the window's texts were laid out for; with DejaVu alone the
# Help page has to make its text smaller or break its rules.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(DUSKMOOR_PUBLIC_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DUSKMOOR_PUBLIC_URL}")
endif()
include(CPack)
