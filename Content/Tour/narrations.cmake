# SPDX-License-Identifier: GPL-3.0-or-later
# The guided tour's narrations (SND 544 to 556 of module 2), one line of
# Tour/narration.txt each, spoken by festival with the US slt voice, then
# trimmed and levelled. Their manifest is written here, beside the sounds.
find_program(ZARAVI_TEXT2WAVE text2wave REQUIRED)
set(narration_source ${CMAKE_CURRENT_LIST_DIR}/narration.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${narration_source})
file(STRINGS ${narration_source} narration_lines REGEX "^[^#]")
set(narration_dir ${CMAKE_CURRENT_BINARY_DIR}/narrations)
set(narration_manifest "# Written by the build from Tour/narration.txt.\nmodule 2\n")
set(narration_sounds "")
set(narration_id 544)
foreach(line ${narration_lines})
  set(text ${narration_dir}/tour-${narration_id}.txt)
  set(wav ${narration_dir}/tour-${narration_id}.wav)
  file(CONFIGURE OUTPUT ${text} CONTENT "${line}\n" @ONLY)
  add_custom_command(
    OUTPUT ${wav}
    COMMAND ${ZARAVI_TEXT2WAVE} -eval "(voice_cmu_us_slt_arctic_hts)" -F 22050 -o ${wav}.raw ${text}
    COMMAND zaravi-narration-trim ${wav}.raw ${wav}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${wav}.raw
    DEPENDS ${text} zaravi-narration-trim
    COMMENT "Speaking narration ${narration_id}"
    VERBATIM)
  string(APPEND narration_manifest "SND ${narration_id} file ${wav} compress\n")
  list(APPEND narration_sounds ${wav})
  math(EXPR narration_id "${narration_id} + 1")
endforeach()
if(NOT narration_id EQUAL 557)
  message(FATAL_ERROR "Tour/narration.txt must hold 13 narrations, one a line")
endif()
set(narration_manifest_file ${narration_dir}/narrations.manifest)
file(CONFIGURE OUTPUT ${narration_manifest_file} CONTENT "${narration_manifest}" @ONLY)
list(APPEND manifests ${narration_manifest_file})
# The module files are built after the sounds (the compiler's dependency
# file then names them, so a changed sound rebuilds them).
add_custom_target(narrations DEPENDS ${narration_sounds})
cmake_language(DEFER CALL add_dependencies content narrations)
