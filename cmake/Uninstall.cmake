# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# Removes what the last install from this build folder wrote, as its
# install_manifest.txt lists it (the build copies this script beside it).
# The install writes that list before its first file, so after an install
# that stopped part way it names all that install was about to write, and
# what it did write goes the same way:
#
#   sudo cmake -P build/release/uninstall.cmake [-DZARAVI_MANIFEST=FILE]
#
# The list holds only the last install. After a DESTDIR install it names the
# paths below the prefix although nothing was written there, so removing them
# would take away an install that is really there: such a list is refused, as
# is one with a path outside the prefix the install recorded. The users' own
# folders (settings, labs, photos) are never in the list.
cmake_minimum_required(VERSION 3.25)

# One line saying why, as it is, then the failing status.
function(refuse)
  string(CONCAT text ${ARGN})
  message(NOTICE "zaravi: ${text}")
  message(FATAL_ERROR "Nothing was uninstalled.")
endfunction()

if(NOT ZARAVI_MANIFEST)
  set(ZARAVI_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt)
endif()
get_filename_component(folder "${ZARAVI_MANIFEST}" DIRECTORY)
get_filename_component(name "${ZARAVI_MANIFEST}" NAME)
string(REPLACE "install_manifest" "install_where" where_name "${name}")
set(where "${folder}/${where_name}")

if(NOT EXISTS "${ZARAVI_MANIFEST}")
  refuse("nothing to uninstall: ${ZARAVI_MANIFEST} does not exist")
endif()
if(NOT EXISTS "${where}")
  refuse("${where} is missing, so where the install went is not known")
endif()

set(destdir "")
set(prefix "")
file(STRINGS "${where}" notes)
foreach(note IN LISTS notes)
  if(note MATCHES "^DESTDIR=(.*)$")
    set(destdir "${CMAKE_MATCH_1}")
  elseif(note MATCHES "^PREFIX=(.*)$")
    set(prefix "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT destdir STREQUAL "")
  refuse("the last install went to DESTDIR=${destdir}, and its list names paths below "
          "${prefix} that it did not write (remove the staging folder instead)")
endif()
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
if(NOT prefix MATCHES "^/.")
  refuse("${where} names no install prefix")
endif()

# Every path is checked before anything goes.
file(STRINGS "${ZARAVI_MANIFEST}" files)
foreach(file IN LISTS files)
  string(FIND "${file}" "${prefix}/" at)
  if(NOT at EQUAL 0 OR file MATCHES "/\\.\\./")
    refuse("${file} in ${ZARAVI_MANIFEST} is not below ${prefix}")
  endif()
endforeach()

set(removed 0)
set(folders "")
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
      continue()
    endif()
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  # The lab's own folders go when they are empty; shared ones (bin/, the
  # icon theme's) stay.
  get_filename_component(parent "${file}" DIRECTORY)
  get_filename_component(parent_name "${parent}" NAME)
  if(parent_name STREQUAL "zaravi")
    list(APPEND folders "${parent}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(dir IN LISTS folders)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
message(STATUS "zaravi: removed ${removed} files of the install below ${prefix}")
