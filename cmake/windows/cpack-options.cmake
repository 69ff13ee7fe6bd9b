# Read by cpack for each generator: the installer puts the files straight
# into the folder the player chose, not into a folder inside it as the ZIP.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
