# duskmoor_copy_qt_runtime(TARGET DLLS dll... PLUGINS folder plugin ...):
# a target that copies Qt's DLLs into the programs' folder and each plugin
# into a folder of that name beside them, where Qt looks for its plugins.
function(duskmoor_copy_qt_runtime target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DLLS;PLUGINS")
  set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(commands)
  foreach(dll ${arg_DLLS})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${dll}> ${bin})
  endforeach()
  set(plugins ${arg_PLUGINS})
  while(plugins)
    list(POP_FRONT plugins folder plugin)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${bin}/${folder})
  endwhile()
  add_custom_target(${target} ALL ${commands} VERBATIM)
endfunction()
