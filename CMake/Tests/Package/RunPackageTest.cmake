# The package as an engine integrator meets it: install the build into an
# empty prefix, then build, against that prefix only, a host and a plugin
# from folders outside the engine's tree, and run the host on the plugin.
# Also runs the installed host on the installed sample.
#
#   cmake -DBUILD_DIR=<engine build> -DWORK=<empty folder> -DSOURCES=<this folder>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DBUILD_TYPE=<type>
#         [-DSANITIZE=<sanitizers>] -P RunPackageTest.cmake

foreach(required BUILD_DIR WORK SOURCES GENERATOR CXX)
  if(NOT ${required})
    message(FATAL_ERROR "RunPackageTest.cmake needs -D${required}=...")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_match what text)
  foreach(pattern ${ARGN})
    if(NOT text MATCHES "${pattern}")
      message(FATAL_ERROR "${what}: no match for \"${pattern}\" in:\n${text}")
    endif()
  endforeach()
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout: libraries and programs together, public headers only, the package files.
foreach(file
    Binaries/libCore.so Binaries/libJson.so Binaries/libProjects.so
    Binaries/GorvathServer Binaries/DescriptorTool
    include/Karvex/Core/Containers/String.h include/Karvex/Json/Dom/JsonObject.h
    include/Karvex/Projects/Interfaces/IPluginManager.h include/Karvex/Projects/Descriptors/PluginDescriptor.h
    lib/cmake/KarvexProjects/KarvexProjectsConfig.cmake lib/cmake/KarvexProjects/KarvexProjectsConfigVersion.cmake
    lib/cmake/KarvexProjects/KarvexProjectsTargets.cmake lib/cmake/KarvexProjects/KarvexPluginModule.cmake
    Engine/Plugins/Online/OnlineCore/OnlineCore.kplugin Engine/Plugins/Online/OnlineCore/Binaries/Linux/libOnlineCore.so
    Samples/SampleGame/SampleGame.kproject Samples/SampleGame/Binaries/Linux/libSampleGame.so)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "The install has no ${file}")
  endif()
endforeach()
file(GLOB_RECURSE private_headers RELATIVE ${prefix}/include ${prefix}/include/*/Private/*
  ${prefix}/include/Karvex/Projects/Descriptors/DescriptorJson.h ${prefix}/include/Karvex/Projects/Descriptors/DescriptorUpdate.h)
if(private_headers)
  message(FATAL_ERROR "The install has private headers: ${private_headers}")
endif()
# The build tree's public folder holds the same headers, and no more.
file(GLOB_RECURSE build_tree_headers RELATIVE ${BUILD_DIR}/Include/Projects ${BUILD_DIR}/Include/Projects/*)
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include/Karvex/Projects ${prefix}/include/Karvex/Projects/*)
list(SORT build_tree_headers)
list(SORT installed_headers)
if(NOT build_tree_headers STREQUAL installed_headers)
  message(FATAL_ERROR "The build tree's public folder (${build_tree_headers}) differs from the install (${installed_headers})")
endif()

# Built from copies, so that nothing of the engine's tree is within reach.
file(COPY ${SOURCES}/Host ${SOURCES}/Plugin DESTINATION ${WORK}/src)
set(configure_options -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(BUILD_TYPE)
  list(APPEND configure_options -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(SANITIZE)
  # The engine's libraries were built with these; whatever loads them must be too.
  list(APPEND configure_options "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -fno-omit-frame-pointer"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}" "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()

set(engine ${WORK}/Engine)
run("configuring the plugin" ${CMAKE_COMMAND} -S ${WORK}/src/Plugin -B ${WORK}/build/Plugin ${configure_options}
  -DKX_PLUGIN_DIR=${engine}/Plugins/PackagePlugin)
run("building the plugin" ${CMAKE_COMMAND} --build ${WORK}/build/Plugin)
if(NOT EXISTS ${engine}/Plugins/PackagePlugin/Binaries/Linux/libPackageModule.so)
  message(FATAL_ERROR "The plugin's module is not in its Binaries/Linux folder")
endif()

run("configuring the host" ${CMAKE_COMMAND} -S ${WORK}/src/Host -B ${WORK}/build/Host ${configure_options})
run("building the host" ${CMAKE_COMMAND} --build ${WORK}/build/Host)

run("the host on the plugin" ${WORK}/build/Host/PackageHost ${engine} PackagePlugin PackageModule)
expect_match("the host on the plugin" "${run_output}"
  "Plugin discovered: [^\n]*/Plugins/PackagePlugin/PackagePlugin.kplugin"
  "PackageModule started"
  "Module loaded: PackageModule")

run("the installed host on the installed sample" ${prefix}/Binaries/GorvathServer
  -project=${prefix}/Samples/SampleGame/SampleGame.kproject -unattended)
expect_match("the installed host on the installed sample" "${run_output}"
  "Engine directory: ${prefix}/Engine/"
  "Module OnlineCore started"
  "Module SampleGame started"
  "Start-up complete")
