# What Windows reads from a program file before it runs it, checked in the
# built .exe: the icon at every size, the version information and the
# application manifest.
#   cmake -DEXE=<file.exe> -DVERSION=<x.y.z> -DOBJDUMP=<objdump> -DWINDRES=<windres> -P check-resources.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(name ${EXE} NAME)
function(fail what)
  message(FATAL_ERROR "${name}: ${what}")
endfunction()

# The resource types in the file's resource directory: 3 icon, 14 group
# icon, 16 version, 24 manifest.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(rc)
  fail("objdump -p failed")
endif()
string(REGEX MATCHALL "\n0[0-9a-f][0-9a-f]   Entry: ID: 0x[0-9a-f]+" types "${headers}")
string(REGEX REPLACE "\n0[0-9a-f][0-9a-f]   Entry: ID: 0x0*" "" types "${types}")
foreach(type 3 e 10 18)
  if(NOT type IN_LIST types)
    fail("no resource of type 0x${type} (found: ${types})")
  endif()
endforeach()

# What each holds, as windres reads it back.
execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE script RESULT_VARIABLE rc)
if(rc)
  fail("windres cannot read its resources")
endif()
string(REGEX MATCHALL "\n[0-9]+ 3 /\\* RT_ICON \\*/" icons "${script}")
list(LENGTH icons count)
if(count LESS 9)
  fail("${count} icon pictures, not one for each of 16, 20, 24, 32, 40, 48, 64, 128 and 256 pixels")
endif()
string(REPLACE "." ", " commas "${VERSION}")
foreach(expected
    " FILEVERSION ${commas}, 0"
    " PRODUCTVERSION ${commas}, 0"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"OriginalFilename\", \"${name}\""
    "VALUE \"FileDescription\", \"Duskmoor"
    "VALUE \"LegalCopyright\", \"Copyright"
    "1 24 /* RT_MANIFEST */"
    "level=\"\"asInvoker\"\""
    ">PerMonitorV2</dpiAwareness>"
    ">true</longPathAware>"
    "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>")
  string(FIND "${script}" "${expected}" at)
  if(at EQUAL -1)
    fail("its resources lack ${expected}")
  endif()
endforeach()
message(STATUS "${name}: ${count} icon pictures, version ${VERSION}, manifest")
