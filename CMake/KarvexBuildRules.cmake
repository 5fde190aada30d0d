# The rules every target of this build follows, applied once all targets are
# defined (kx_apply_build_rules, called last by the top-level CMakeLists.txt):
#
#   - warnings: -Wall -Wextra, errors unless KX_WARNINGS_AS_ERRORS is off; with
#     clang also -Wshadow -Wswitch-enum -Wextra-semi -Wglobal-constructors
#     (globals are constant-initialised and need no code at exit; the one
#     static constructor a library may have registers its log categories,
#     see KX_REGISTER_LOG_CATEGORIES), except for targets marked
#     KX_RELAXED_WARNINGS (tests, benchmarks, fuzzers, whose frameworks
#     register cases from static constructors);
#   - the sanitizers named in KX_SANITIZE;
#   - every C++ source file under the built folders belongs to some target, so
#     a file missing from an explicit source list stops the configuration
#     instead of silently dropping out of the build.

function(_kx_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _kx_collect_targets(${subdirectory} nested)
    list(APPEND targets ${nested})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_kx_apply_target_rules target)
  set(warnings -Wall -Wextra -Wno-unused-parameter)
  get_target_property(relaxed ${target} KX_RELAXED_WARNINGS)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT relaxed)
    list(APPEND warnings -Wshadow -Wswitch-enum -Wextra-semi -Wglobal-constructors)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND relaxed)
    # At -O3, gcc 12 reports overlapping copies inside the standard string's
    # own inlined code (std::string built from literals in test code); the
    # report is about the standard library, not about the code built here.
    list(APPEND warnings -Wno-restrict)
  endif()
  if(KX_WARNINGS_AS_ERRORS)
    list(APPEND warnings -Werror)
  endif()
  target_compile_options(${target} PRIVATE ${warnings})
  if(KX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${KX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${KX_SANITIZE})
  endif()
endfunction()

function(kx_apply_build_rules)
  _kx_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(listed "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _kx_apply_target_rules(${target})
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND listed ${path})
    endforeach()
  endforeach()

  set(patterns "")
  foreach(folder Runtime Programs Samples)
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.cc)
  endforeach()
  if(KX_BUILD_BENCHMARKS)
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/Benchmarks/*.cpp)
  endif()
  file(GLOB_RECURSE on_disk ${patterns})
  set(unlisted "")
  foreach(path ${on_disk})
    if((NOT KX_BUILD_TESTS AND path MATCHES "/Tests/") OR (NOT KX_BUILD_FUZZERS AND path MATCHES "/Fuzz/"))
      continue()
    endif()
    if(NOT path IN_LIST listed)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      list(APPEND unlisted ${relative})
    endif()
  endforeach()
  if(unlisted)
    list(JOIN unlisted "\n  " unlisted_text)
    message(FATAL_ERROR "These source files are in no target's source list; add each to the list "
      "of the CMakeLists.txt of its folder:\n  ${unlisted_text}")
  endif()
endfunction()
