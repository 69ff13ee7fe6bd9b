# Run by `cmake --install` for the component "portable" (cpack -G TGZ), after
# the programs are in bin/: fills the portable folder with Qt's plugins, the
# libraries the programs and plugins really load that a desktop cannot be
# expected to have, and the licences of everything bundled.
#
# Set by the caller: DUSKMOOR_QT_PLUGIN_DIR, DUSKMOOR_PLUGINS (folder and
# file name, in pairs), DUSKMOOR_PATCHELF, DUSKMOOR_STRIP, DUSKMOOR_QT_VERSION,
# DUSKMOOR_TRANSLATIONS (Qt's catalogues, which go in translations/).

cmake_policy(VERSION 3.25)

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH root)
set(programs ${root}/bin/duskmoor-editor ${root}/bin/duskmoor-save)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE error OUTPUT_QUIET)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "portable folder: ${command} failed: ${error}")
  endif()
endfunction()

foreach(tool DUSKMOOR_PATCHELF DUSKMOOR_STRIP)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "portable folder: ${tool} is not set to a program; "
      "scripts/setup installs patchelf and binutils")
  endif()
endforeach()

# The programs without their debug sections; the linker gave them their
# library path, which strip keeps.
foreach(program IN LISTS programs)
  run(${DUSKMOOR_STRIP} --strip-all ${program})
endforeach()

# --- Qt's plugins --------------------------------------------------------------

set(plugins "")
set(pairs ${DUSKMOOR_PLUGINS})
while(pairs)
  list(POP_FRONT pairs folder name)
  set(source ${DUSKMOOR_QT_PLUGIN_DIR}/${folder}/${name})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "portable folder: Qt's plugin ${source} is missing (scripts/setup installs the packages)")
  endif()
  file(MAKE_DIRECTORY ${root}/plugins/${folder})
  file(COPY_FILE ${source} ${root}/plugins/${folder}/${name})
  list(APPEND plugins ${root}/plugins/${folder}/${name})
endwhile()

# --- the libraries -------------------------------------------------------------

# What must come from the player's system, by the rules that portable Linux
# programs (AppImage's excludelist, linuxdeployqt) keep for the same purpose:
# a copy of these either cannot work with the system's kernel, drivers,
# servers and configuration files, or breaks the system's own libraries that
# get loaded beside it. Matched against the names the programs ask for.
set(from_the_system
  # The C library and its parts: tied to the dynamic loader and the kernel;
  # the C++ run time and libgcc_s, because the system's graphics driver is
  # C++ and needs the newest one, which every system's is at least as new as
  # ours (they are backward compatible).
  "^ld-linux" "^lib(c|m|mvec|dl|pthread|rt|resolv|anl|util|BrokenLocale|cidn|thread_db|nss_[a-z]+)\\.so"
  "^libstdc\\+\\+\\.so" "^libgcc_s\\.so"
  # OpenGL, EGL, Vulkan and the driver underneath: they match the graphics hardware.
  "^lib(GL|EGL|GLX|GLESv1_CM|GLESv2|OpenGL|GLdispatch|glapi|gbm|drm(_[a-z0-9]+)?|vulkan)\\.so"
  # X11, XCB, Wayland and keyboard clients: they speak to the system's
  # display server and read its keyboard data.
  "^libX[a-zA-Z0-9_-]*\\.so" "^libxcb[a-z0-9-]*\\.so" "^libxkbcommon" "^libxshmfence\\.so"
  "^lib(ICE|SM)\\.so" "^libwayland-"
  # Fonts: fontconfig reads the system's configuration, whose format moves
  # with it; FreeType and HarfBuzz are loaded by it and by the system's other
  # libraries, and must be the system's too.
  "^lib(fontconfig|freetype|harfbuzz|fribidi|thai|pango[a-z0-9]*-1\\.0)\\.so"
  # GLib, which the system's HarfBuzz loads too.
  "^lib(glib|gobject|gio|gmodule|gthread)-2\\.0\\.so" "^libgdk_pixbuf"
  # The base of every system, and libraries for hardware and keys.
  "^lib(z|expat|uuid|com_err|gpg-error|p11-kit|usb-1\\.0|gmp|asound|jack)\\.so")

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${programs}
  MODULES ${plugins}
  RESOLVED_DEPENDENCIES_VAR bundled
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflicting
  PRE_EXCLUDE_REGEXES ${from_the_system})
if(unresolved)
  message(FATAL_ERROR "portable folder: not found on this machine: ${unresolved}")
endif()
if(conflicting_FILENAMES)
  message(FATAL_ERROR "portable folder: found in more than one place: ${conflicting_FILENAMES}")
endif()

file(MAKE_DIRECTORY ${root}/lib)
set(libraries "")
foreach(library IN LISTS bundled)
  # Under the name the programs ask for, as one file, not a chain of links.
  cmake_path(GET library FILENAME name)
  file(REAL_PATH ${library} real)
  file(COPY_FILE ${real} ${root}/lib/${name})
  list(APPEND libraries ${root}/lib/${name})
endforeach()

# Each library and plugin finds the others by its own path, as the programs
# do: what loads one of them (the programs, ldd, another library) needs no
# LD_LIBRARY_PATH. DT_RPATH rather than RUNPATH, as in the programs: it also
# serves the libraries these load, and comes before LD_LIBRARY_PATH.
foreach(library IN LISTS libraries)
  run(${DUSKMOOR_PATCHELF} --force-rpath --set-rpath "\$ORIGIN" ${library})
endforeach()
foreach(plugin IN LISTS plugins)
  run(${DUSKMOOR_PATCHELF} --force-rpath --set-rpath "\$ORIGIN/../../lib" ${plugin})
endforeach()

# --- the licences ----------------------------------------------------------------

# Each file bundled came from a Debian package; its copyright file (with the
# licences Debian keeps in /usr/share/common-licenses, which other systems
# lack) goes with it, once per source package. licenses/bundled.txt says
# which file came from which package.
function(package_of path out)
  # A library of a package not yet moved to /usr is known to dpkg under /lib.
  set(candidates ${path})
  if(path MATCHES "^/usr(/lib.*)$")
    list(APPEND candidates ${CMAKE_MATCH_1})
  endif()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND dpkg-query -S ${candidate} OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND found MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "portable folder: no Debian package holds ${path}, so its licence is unknown")
endfunction()

set(manifest "The files this folder carries from Debian's packages: each with its package,\nthe package's version and, in brackets, its source package, whose copyright\nand licences are in licenses/<source>/copyright.\n\n")
set(sources "")
set(shipped "")
foreach(library IN LISTS bundled)
  file(REAL_PATH ${library} real)
  cmake_path(GET library FILENAME name)
  list(APPEND shipped "lib/${name}|${real}")
endforeach()
set(pairs ${DUSKMOOR_PLUGINS})
while(pairs)
  list(POP_FRONT pairs folder name)
  file(REAL_PATH ${DUSKMOOR_QT_PLUGIN_DIR}/${folder}/${name} real)
  list(APPEND shipped "plugins/${folder}/${name}|${real}")
endwhile()
# Qt's catalogues, which install(FILES) puts in translations/.
foreach(catalogue IN LISTS DUSKMOOR_TRANSLATIONS)
  file(REAL_PATH ${catalogue} real)
  cmake_path(GET catalogue FILENAME name)
  list(APPEND shipped "translations/${name}|${real}")
endforeach()
foreach(entry IN LISTS shipped)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 where)
  list(GET entry 1 real)
  package_of(${real} package)
  execute_process(COMMAND dpkg-query -W -f=\${Version}|\${source:Package} ${package}
    OUTPUT_VARIABLE info RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "portable folder: dpkg-query does not know ${package}")
  endif()
  string(REPLACE "|" ";" info "${info}")
  list(GET info 0 version)
  list(GET info 1 source)
  string(APPEND manifest "${where}  ${package} ${version}  (${source})\n")
  if(NOT source IN_LIST sources)
    list(APPEND sources ${source})
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "portable folder: ${package} has no ${copyright}")
    endif()
    file(MAKE_DIRECTORY ${root}/licenses/${source})
    file(COPY_FILE ${copyright} ${root}/licenses/${source}/copyright)
    file(READ ${copyright} text)
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9._+-]+" named "${text}")
    foreach(licence IN LISTS named)
      string(REGEX REPLACE "[.]$" "" licence "${licence}")
      cmake_path(GET licence FILENAME licence_name)
      if(EXISTS ${licence} AND NOT EXISTS ${root}/licenses/common-licenses/${licence_name})
        file(MAKE_DIRECTORY ${root}/licenses/common-licenses)
        file(COPY_FILE ${licence} ${root}/licenses/common-licenses/${licence_name})
      endif()
    endforeach()
  endif()
endforeach()
file(WRITE ${root}/licenses/bundled.txt "${manifest}")
