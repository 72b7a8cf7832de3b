# SPDX-License-Identifier: Apache-2.0
cmake_minimum_required(VERSION 3.25)
# Puts the data files beside the program: the shipped files are refreshed, but
# files the operator owns (the settings the tool writes at exit, the access
# codes, the default parameter files a real motor's maker supplies) are only
# seeded when missing, never overwritten.
# Usage: cmake -DSOURCE=<data folder> -DDEST=<build folder> -P CopyData.cmake
set(operator_files set/SetFile.set set/AccessCodes.set
  Parameter/PulseTypePara.txt Parameter/IoTypePara.txt Parameter/DirectTypePara.txt Parameter/PluseTypePara.txt)
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(relative IN LISTS files)
  set(target ${DEST}/${relative})
  get_filename_component(folder ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(relative IN_LIST operator_files)
    if(NOT EXISTS ${target})
      file(COPY_FILE ${SOURCE}/${relative} ${target})
    endif()
  else()
    file(COPY_FILE ${SOURCE}/${relative} ${target} ONLY_IF_DIFFERENT)
  endif()
endforeach()
