# Included after project() in a cross build (CMAKE_PROJECT_Duskmoor_INCLUDE).
# Debian's GoogleTest, CLI11 and nlohmann-json packages serve the native
# build only: GoogleTest is built here from its source package, and the two
# header-only libraries are given to the cross compiler without the rest of
# /usr/include, whose native system headers must not reach it.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(DUSKMOOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(DUSKMOOR_HEADER_ONLY_ROOT /usr/include CACHE PATH "Where CLI/ and nlohmann/ are")

set(_stubs ${CMAKE_BINARY_DIR}/cross-packages)

# BUILD_TESTING comes from the cache here (the presets set it): option()
# and include(CTest) come after project().
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DUSKMOOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  file(WRITE ${_stubs}/GTest/GTestConfig.cmake "# GTest::* are built from source in this tree.\n")
  set(GTest_DIR ${_stubs}/GTest CACHE PATH "" FORCE)
endif()

set(_headers ${CMAKE_BINARY_DIR}/cross-include)
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${_headers}/${dir})
    file(MAKE_DIRECTORY ${_headers})
    file(CREATE_LINK ${DUSKMOOR_HEADER_ONLY_ROOT}/${dir} ${_headers}/${dir} SYMBOLIC)
  endif()
endforeach()

# Natively they sit in /usr/include, which every target sees; so here too.
include_directories(SYSTEM ${_headers})

add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_headers})
  # Their own warnings are not ours to fix.
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_headers})
endforeach()
# The packages' own version files are free of architecture checks.
set(DUSKMOOR_PACKAGE_CONFIG_ROOT /usr/share/cmake CACHE PATH "Where the native CLI11 and nlohmann_json configs are")
foreach(package CLI11 nlohmann_json)
  file(WRITE ${_stubs}/${package}/${package}Config.cmake "# Its target is defined by cmake/crossdeps.cmake.\n")
  configure_file(${DUSKMOOR_PACKAGE_CONFIG_ROOT}/${package}/${package}ConfigVersion.cmake
    ${_stubs}/${package}/${package}ConfigVersion.cmake COPYONLY)
  set(${package}_DIR ${_stubs}/${package} CACHE PATH "" FORCE)
endforeach()
