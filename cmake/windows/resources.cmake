# The Windows resources of a program: the multi-size icon from assets/, the
# version information filled from the project's one version, and the
# application manifest, compiled by windres through CMake's RC language.
#   duskmoor_windows_resources(<target> "<description>")
function(duskmoor_windows_resources target description)
  set(DUSKMOOR_RC_NAME ${target})
  set(DUSKMOOR_RC_FILE ${target}.exe)
  set(DUSKMOOR_RC_DESCRIPTION "${description}")
  set(DUSKMOOR_RC_ICON ${PROJECT_SOURCE_DIR}/assets/duskmoor.ico)
  # The line of LICENSE that says whose it is.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE DUSKMOOR_RC_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
  set(version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
  list(TRANSFORM version REPLACE "^$" "0")
  list(JOIN version "," DUSKMOOR_RC_VERSION_COMMAS)
  list(JOIN version "." DUSKMOOR_RC_VERSION_DOTS)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(DUSKMOOR_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${DUSKMOOR_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres does not see what the script includes by name.
  set_property(SOURCE ${dir}/${target}.rc TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
    ${DUSKMOOR_RC_ICON} ${DUSKMOOR_RC_MANIFEST})
endfunction()
