# karvex_add_plugin_module(<Module> PLUGIN_DIR <dir> SOURCES <files...>
#                          [LINK_LIBRARIES <libraries...>])
#
# Builds the code module <Module> of a plugin (or of a project) as
# lib<Module>.so in <dir>/Binaries/Linux, where the plugin manager looks for
# it. The module records the engine build id it was compiled against (the
# entry point "KxModuleBuildId" is added by this function), so its sources
# define only "InitializeModule". The module links Karvex::Core; list any
# other library it uses (Karvex::Json, Karvex::Projects) in LINK_LIBRARIES.
# A relative PLUGIN_DIR is taken from the current source folder.
#
# The same file serves the engine's own build and the installed package: both
# provide the Karvex::Core target.

include_guard(GLOBAL)

set(_KARVEX_PLUGIN_MODULE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(karvex_add_plugin_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PLUGIN_DIR" "SOURCES;LINK_LIBRARIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "karvex_add_plugin_module(${name}): unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_PLUGIN_DIR)
    message(FATAL_ERROR "karvex_add_plugin_module(${name}): PLUGIN_DIR names the folder of the plugin's descriptor")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "karvex_add_plugin_module(${name}): SOURCES lists the module's source files")
  endif()
  if(NOT TARGET Karvex::Core)
    message(FATAL_ERROR "karvex_add_plugin_module(${name}): the Karvex::Core target is missing; "
      "call find_package(KarvexProjects CONFIG REQUIRED) first")
  endif()

  get_filename_component(plugin_dir "${ARG_PLUGIN_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(build_id_source "${CMAKE_CURRENT_BINARY_DIR}/KarvexModuleBuildId/${name}.cpp")
  configure_file("${_KARVEX_PLUGIN_MODULE_DIR}/KarvexModuleBuildId.cpp.in" "${build_id_source}" @ONLY)

  # A module is only ever loaded at run time, never linked against.
  add_library(${name} MODULE ${ARG_SOURCES} "${build_id_source}")
  target_link_libraries(${name} PRIVATE Karvex::Core ${ARG_LINK_LIBRARIES})
  # The generator expression keeps multi-configuration generators from adding
  # a folder per configuration: the plugin manager looks in Binaries/Linux only.
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "$<1:${plugin_dir}/Binaries/Linux>"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
