# Fails when program code includes anything of the engine but its public
# headers: the engine's calls, and the loader the program reaches them through. The compiler cannot catch all of it: the program's include path is
# the top folder, from which "engine/core/channel.h" resolves too.
# Usage: cmake -DSOURCE_DIR=<top folder> -P engine_boundary.cmake
set(program_folders app convert sources soundfont player settings ui bench)
set(violations "")
foreach(folder ${program_folders})
  # Every file, including the ones added since the build was configured.
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/")
    foreach(line ${includes})
      if(NOT line MATCHES "[\"<]engine/(audio_engine|engine_loader)\\.h[\">]")
        list(APPEND violations "${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Program code includes engine internals:\n${text}")
endif()
