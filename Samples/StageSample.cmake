# Stages a sample folder into the build: cmake -DSOURCE=<dir> -DTARGET=<dir> -P StageSample.cmake
#
# The staged copy follows the sources: new and edited files are copied, and
# files deleted from the sources are deleted from the copy, so a plugin
# removed from Samples/ is not found by the host any more. What the build put
# into a Binaries folder stays while the folder holding it is still in the
# sources.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE OR NOT TARGET)
  message(FATAL_ERROR "StageSample.cmake needs -DSOURCE=<dir> and -DTARGET=<dir>")
endif()

file(MAKE_DIRECTORY ${TARGET})
# file(COPY) keeps the time stamps and skips files whose copy has the same one.
file(COPY ${SOURCE}/ DESTINATION ${TARGET})

file(GLOB_RECURSE source_files RELATIVE ${SOURCE} ${SOURCE}/*)
file(GLOB_RECURSE staged_files RELATIVE ${TARGET} ${TARGET}/*)
foreach(file ${staged_files})
  if(file IN_LIST source_files)
    continue()
  endif()
  # A build output: kept when its owner (the folder holding Binaries/) is still a source folder.
  if(file MATCHES "^(.*/)?Binaries/")
    string(REGEX REPLACE "/?Binaries/.*$" "" owner "${file}")
    if(IS_DIRECTORY "${SOURCE}/${owner}")
      continue()
    endif()
  endif()
  file(REMOVE "${TARGET}/${file}")
endforeach()

# Folders left empty, deepest first.
file(GLOB_RECURSE staged_entries LIST_DIRECTORIES true RELATIVE ${TARGET} ${TARGET}/*)
list(SORT staged_entries ORDER DESCENDING)
foreach(entry ${staged_entries})
  if(IS_DIRECTORY "${TARGET}/${entry}" AND NOT IS_DIRECTORY "${SOURCE}/${entry}")
    file(GLOB contents "${TARGET}/${entry}/*")
    if(NOT contents)
      file(REMOVE_RECURSE "${TARGET}/${entry}")
    endif()
  endif()
endforeach()
