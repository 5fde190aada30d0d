# A plugin made by "DescriptorTool new-plugin" builds on its own and the host
# loads it: cmake -DTOOL= -DHOST= -DENGINE_DIR= -DWORK= -DMODULE_CMAKE= -DCORE_LIBRARY=
#   -DCORE_INCLUDES=<dirs joined by |> -DBUILD_ID= -DCXX= -DGENERATOR= -P NewPluginLoads.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Game/Plugins)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

run(${TOOL} new-plugin HelloWorld --module HelloWorldRules --dir ${WORK}/Game/Plugins)
foreach(made HelloWorld.kplugin Source/HelloWorldRules/HelloWorldRules.cpp CMakeLists.txt)
  if(NOT EXISTS ${WORK}/Game/Plugins/HelloWorld/${made})
    message(FATAL_ERROR "new-plugin did not make ${made}")
  endif()
endforeach()
# Made twice: refused, and nothing is touched.
execute_process(COMMAND ${TOOL} new-plugin HelloWorld --dir ${WORK}/Game/Plugins RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "already exists")
  message(FATAL_ERROR "a second new-plugin of the same name was not refused: ${status} ${err}")
endif()

file(WRITE ${WORK}/Game/Game.kproject "{\n\t\"FileVersion\": 3,\n\t\"Plugins\": [\n\t\t{\n\t\t\t\"Name\": \"HelloWorld\",\n\t\t\t\"Enabled\": true\n\t\t}\n\t]\n}")
# The descriptor it made validates, strictly, with the project that names it.
run(${TOOL} validate --strict -enginedir=${ENGINE_DIR} -project=${WORK}/Game/Game.kproject
  ${WORK}/Game/Plugins/HelloWorld/HelloWorld.kplugin ${WORK}/Game/Game.kproject)

# A build of the plugin alone, with the engine's core library as an imported target.
string(REPLACE "|" ";" core_includes "${CORE_INCLUDES}")
file(WRITE ${WORK}/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(HelloWorldBuild LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
add_library(Karvex::Core SHARED IMPORTED)
set_target_properties(Karvex::Core PROPERTIES
  IMPORTED_LOCATION \"${CORE_LIBRARY}\"
  INTERFACE_INCLUDE_DIRECTORIES \"${core_includes}\"
  INTERFACE_COMPILE_DEFINITIONS [[KX_BUILD_ID=\"${BUILD_ID}\"]])
include(\"${MODULE_CMAKE}\")
add_subdirectory(Game/Plugins/HelloWorld)
")
run(${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/Build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/Build)
if(NOT EXISTS ${WORK}/Game/Plugins/HelloWorld/Binaries/Linux/libHelloWorldRules.so)
  message(FATAL_ERROR "the build did not put libHelloWorldRules.so into the plugin's Binaries/Linux")
endif()

run(${HOST} -project=${WORK}/Game/Game.kproject -enginedir=${ENGINE_DIR} -unattended)
foreach(expected "Module HelloWorldRules started" "Module HelloWorldRules: loaded" "Start-up complete")
  string(FIND "${run_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the host's output lacks '${expected}':\n${run_output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
