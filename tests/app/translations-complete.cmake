# Whether the window's German catalogue holds every text the window's
# sources give tr(): lupdate is run over the sources into a copy of the
# catalogue, which must then hold the same texts as the catalogue itself and
# none unfinished. A tr() text added without its German, or one removed
# whose entry stays, fails here; `cmake --build build --target
# update_translations` brings the catalogue up to date to be filled in.
#
# cmake -DPROJECT_CMAKE=<the lupdate project qt_add_translations wrote>
#       -DGENERATOR=<Qt's GenerateLUpdateProject.cmake> -DLUPDATE=<lupdate>
#       -DCATALOGUE=<the .ts> -DWORK=<a scratch folder> -P translations-complete.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var PROJECT_CMAKE GENERATOR LUPDATE CATALOGUE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${CATALOGUE}" NAME)
set(copy "${WORK}/${name}")
file(COPY_FILE "${CATALOGUE}" "${copy}")

# The project as the build's lupdate target sees it, with the copy in the
# catalogue's place.
execute_process(COMMAND "${CMAKE_COMMAND}" -DIN_FILE=${PROJECT_CMAKE} -DOUT_FILE=${WORK}/project.json
                        -P "${GENERATOR}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the lupdate project could not be made")
endif()
file(READ "${WORK}/project.json" project)
string(FIND "${project}" "\"${CATALOGUE}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the lupdate project does not name ${CATALOGUE}")
endif()
string(REPLACE "\"${CATALOGUE}\"" "\"${copy}\"" project "${project}")
file(WRITE "${WORK}/project.json" "${project}")

execute_process(COMMAND "${LUPDATE}" -project "${WORK}/project.json" -no-obsolete -locations none
                RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${said}")
endif()

# Each text with its context, as a sorted list.
function(texts_of file out)
  file(READ "${file}" xml)
  # A ";" would split a text in CMake's lists.
  string(REPLACE ";" "%3B" xml "${xml}")
  string(REGEX MATCHALL "<name>[^<]*</name>|<source>[^<]*</source>" items "${xml}")
  set(context "")
  set(found "")
  foreach(item IN LISTS items)
    if(item MATCHES "^<name>(.*)</name>$")
      set(context "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^<source>(.*)</source>$")
      list(APPEND found "${context}: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

texts_of("${CATALOGUE}" before)
texts_of("${copy}" after)
set(problems "")
foreach(text IN LISTS after)
  if(NOT text IN_LIST before)
    string(APPEND problems "  not in the catalogue: ${text}\n")
  endif()
endforeach()
foreach(text IN LISTS before)
  if(NOT text IN_LIST after)
    string(APPEND problems "  in the catalogue, but no longer in the sources: ${text}\n")
  endif()
endforeach()
file(READ "${copy}" xml)
string(REPLACE ";" "%3B" xml "${xml}")
string(REGEX MATCHALL "<source>[^<]*</source>[ \n\r\t]*(<[a-z]+comment>[^<]*</[a-z]+comment>[ \n\r\t]*)*<translation type=\"(unfinished|vanished|obsolete)\"" open "${xml}")
foreach(entry IN LISTS open)
  string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" text "${entry}")
  string(APPEND problems "  without its German: ${text}\n")
endforeach()
if(problems)
  string(REPLACE "%3B" ";" problems "${problems}")
  message(FATAL_ERROR "${CATALOGUE} is not complete:\n${problems}"
                      "Run `cmake --build <build> --target update_translations` and translate every entry.")
endif()
message(STATUS "every window text has its German in ${name}")
