# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The first step of every install from a build folder, before any file is
# written (dist/CMakeLists.txt makes it so; the build copies this script
# beside install-plan.cmake, which the configure writes).
#
# It checks that the build has made every file the install puts in place,
# and refuses with nothing written when one is missing. Then it writes the
# list of every path the install is about to write where the install's own
# list goes (install_manifest.txt), so that an install that stops part way
# (a full disk, a folder it may not write) can still be undone by
# uninstall.cmake. A finished install writes its own list there at its end.
#
# install-plan.cmake sets
#   zaravi_plan_files    DESTINATION|FILE: a file installed into DESTINATION
#   zaravi_plan_folders  DESTINATION|FOLDER: a folder whose files all go
#                        there, but hidden ones (leftovers of killed writes)
#   zaravi_plan_made     the files the build makes in those folders
# with DESTINATION relative to the prefix unless it is absolute.

function(zaravi_destination destination out)
  if(IS_ABSOLUTE "${destination}")
    set(${out} "${destination}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${destination}" PARENT_SCOPE)
  endif()
endfunction()

# A function, so that nothing of it is left in the install script's scope.
function(zaravi_install_check)
  include("${zaravi_build_folder}/install-plan.cmake")

  set(sources "")
  set(missing "")
  foreach(entry IN LISTS zaravi_plan_files zaravi_plan_folders)
    string(REGEX REPLACE "^[^|]*\\|" "" source "${entry}")
    list(APPEND sources "${source}")
  endforeach()
  foreach(source IN LISTS sources zaravi_plan_made)
    if(NOT EXISTS "${source}")
      list(APPEND missing "${source}")
    endif()
  endforeach()
  if(missing)
    list(LENGTH missing count)
    list(GET missing 0 first)
    if(count GREATER 1)
      math(EXPR more "${count} - 1")
      set(first "${first} (and ${more} more)")
    endif()
    message(NOTICE "zaravi: the build has not made ${first}, which the install puts in place; build the "
                   "program target first: cmake --build ${zaravi_build_folder} --target program")
    message(FATAL_ERROR "Nothing was installed.")
  endif()

  set(planned "")
  foreach(entry IN LISTS zaravi_plan_files)
    string(REGEX MATCH "^[^|]*" destination "${entry}")
    string(REGEX REPLACE "^[^|]*\\|" "" source "${entry}")
    zaravi_destination("${destination}" folder)
    get_filename_component(name "${source}" NAME)
    list(APPEND planned "${folder}/${name}")
  endforeach()
  foreach(entry IN LISTS zaravi_plan_folders)
    string(REGEX MATCH "^[^|]*" destination "${entry}")
    string(REGEX REPLACE "^[^|]*\\|" "" source "${entry}")
    zaravi_destination("${destination}" folder)
    file(GLOB_RECURSE files RELATIVE "${source}" LIST_DIRECTORIES false "${source}/*")
    list(SORT files)
    foreach(file IN LISTS files)
      if(NOT file MATCHES "(^|/)\\.")
        list(APPEND planned "${folder}/${file}")
      endif()
    endforeach()
  endforeach()

  # The same names as CMake's own lists, so that uninstall.cmake finds them.
  if(CMAKE_INSTALL_COMPONENT)
    set(suffix "_${CMAKE_INSTALL_COMPONENT}")
  else()
    set(suffix "")
  endif()
  string(REPLACE ";" "\n" planned "${planned}")
  file(WRITE "${zaravi_build_folder}/install_manifest${suffix}.txt" "${planned}\n")
  # Where this install goes, beside the list: that list names the same paths
  # whether or not a DESTDIR staged them.
  file(WRITE "${zaravi_build_folder}/install_where${suffix}.txt"
       "DESTDIR=$ENV{DESTDIR}\nPREFIX=${CMAKE_INSTALL_PREFIX}\n")
endfunction()

zaravi_install_check()
