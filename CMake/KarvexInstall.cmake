# What `cmake --install` puts under the prefix:
#
#   Binaries/                          libCore.so, libJson.so, libProjects.so and the programs
#                                      (the module manager finds libProjects.so beside the host)
#   Engine/, Samples/SampleGame/       the sample engine plugins and project, with their modules
#   include/Karvex/{Core,Json,Projects}/  the public headers (for Projects the
#                                      interfaces and the descriptor records)
#   lib/cmake/KarvexProjects/          the package: find_package(KarvexProjects CONFIG REQUIRED)
#                                      gives Karvex::Core, Karvex::Json, Karvex::Projects and
#                                      karvex_add_plugin_module
#   share/Karvex/Schemas/              the JSON schemas of the descriptor files
#
# The programs and the sample install themselves from their own folders.

include(CMakePackageConfigHelpers)

install(TARGETS Core Json Projects EXPORT KarvexProjectsTargets
  LIBRARY DESTINATION ${KX_INSTALL_BINARIES_DIR}
  INCLUDES DESTINATION ${KX_INSTALL_INCLUDE_DIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/Runtime/Core/Public/ DESTINATION ${KX_INSTALL_INCLUDE_DIR}/Core
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Runtime/Json/Public/ DESTINATION ${KX_INSTALL_INCLUDE_DIR}/Json
  FILES_MATCHING PATTERN "*.h")
# Projects: the interfaces and the descriptor records only (Runtime/Projects/CMakeLists.txt).
foreach(header ${KX_PROJECTS_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/Runtime/Projects/${header} DESTINATION ${KX_INSTALL_INCLUDE_DIR}/Projects/${folder})
endforeach()

if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/Programs/DescriptorTool/Schemas)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/Programs/DescriptorTool/Schemas/ DESTINATION share/Karvex/Schemas)
endif()

install(EXPORT KarvexProjectsTargets NAMESPACE Karvex:: DESTINATION ${KX_INSTALL_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/CMake/KarvexProjectsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/Package/KarvexProjectsConfig.cmake
  INSTALL_DESTINATION ${KX_INSTALL_PACKAGE_DIR}
  PATH_VARS KX_INSTALL_BINARIES_DIR)
# The module manager refuses a module of another build, so a plugin module
# must be rebuilt for every engine build whatever the version says; the
# version speaks for the interfaces, which keep within a major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Package/KarvexProjectsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/Package/KarvexProjectsConfig.cmake
  ${CMAKE_BINARY_DIR}/Package/KarvexProjectsConfigVersion.cmake
  ${CMAKE_SOURCE_DIR}/CMake/KarvexPluginModule.cmake
  ${CMAKE_SOURCE_DIR}/CMake/KarvexModuleBuildId.cpp.in
  DESTINATION ${KX_INSTALL_PACKAGE_DIR})

if(KX_BUILD_TESTS)
  add_test(NAME Package.HostAndPluginBuildAgainstTheInstall
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/PackageTest
      -DSOURCES=${CMAKE_SOURCE_DIR}/CMake/Tests/Package -DGENERATOR=${CMAKE_GENERATOR}
      -DCXX=${CMAKE_CXX_COMPILER} -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DSANITIZE=${KX_SANITIZE}
      -P ${CMAKE_SOURCE_DIR}/CMake/Tests/Package/RunPackageTest.cmake)
  set_tests_properties(Package.HostAndPluginBuildAgainstTheInstall PROPERTIES TIMEOUT 300)
endif()
