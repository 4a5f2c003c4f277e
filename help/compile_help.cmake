# Compiles a help project with chmcmd into one .chm file.
#   cmake -DCHMCMD=<chmcmd> -DPROJECT=<folder>/<name>.hhp -DSTAGING=<folder> -DOUTPUT=<file.chm> -P compile_help.cmake
# chmcmd writes beside the project, so the project's folder is compiled in a
# copy (STAGING). It reports a missing project as success and a missing
# picture or page only as a warning: both fail here, as does an output that
# never appeared.
foreach(var CHMCMD PROJECT STAGING OUTPUT)
  if(NOT ${var})
    message(FATAL_ERROR "compile_help.cmake needs -D${var}=...")
  endif()
endforeach()

get_filename_component(project_dir ${PROJECT} DIRECTORY)
get_filename_component(project_name ${PROJECT} NAME)
file(REMOVE_RECURSE ${STAGING})
file(COPY ${project_dir}/ DESTINATION ${STAGING})

file(STRINGS ${PROJECT} compiled_line REGEX "^Compiled file=")
string(REGEX REPLACE "^Compiled file=" "" compiled_name "${compiled_line}")
string(STRIP "${compiled_name}" compiled_name)
if(NOT compiled_name)
  message(FATAL_ERROR "${PROJECT} names no compiled file")
endif()

execute_process(COMMAND ${CHMCMD} ${project_name}
                WORKING_DIRECTORY ${STAGING}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "(Warning|Error|Can't|exception)" OR NOT EXISTS ${STAGING}/${compiled_name})
  message(FATAL_ERROR "The help file did not compile (chmcmd status ${result}):\n${output}")
endif()

file(COPY_FILE ${STAGING}/${compiled_name} ${OUTPUT})
