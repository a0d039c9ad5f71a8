# The game's data files, made from the sources in assets/ by talmorix-pack and put beside the
# executable, so that a fresh build runs. Packing is deterministic: the same sources give the
# same bytes on every build.
set(talmorix_assets ${CMAKE_SOURCE_DIR}/assets)
set(talmorix_data_dir ${CMAKE_BINARY_DIR})
set(talmorix_data_files)

foreach(pair "font.art;TALMORIX.FNT" "images.art;TALMORIX.C64")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${talmorix_data_dir}/${target}
    COMMAND talmorix-pack pack ${talmorix_assets}/${source} ${talmorix_data_dir}/${target}
    DEPENDS talmorix-pack ${talmorix_assets}/${source}
    COMMENT "Packing ${target}"
    VERBATIM)
  list(APPEND talmorix_data_files ${talmorix_data_dir}/${target})
endforeach()

# Course maps: checked, then written with DOS line ends.
file(GLOB talmorix_maps CONFIGURE_DEPENDS ${talmorix_assets}/courses/*.MAP)
foreach(map ${talmorix_maps})
  get_filename_component(name ${map} NAME)
  add_custom_command(
    OUTPUT ${talmorix_data_dir}/${name}
    COMMAND talmorix-pack check-map ${map} --write ${talmorix_data_dir}/${name}
    DEPENDS talmorix-pack ${map}
    COMMENT "Checking ${name}"
    VERBATIM)
  list(APPEND talmorix_data_files ${talmorix_data_dir}/${name})
endforeach()

add_custom_command(
  OUTPUT ${talmorix_data_dir}/TALMORIX.PRF
  COMMAND talmorix-pack check-index ${talmorix_assets}/courses/TALMORIX.PRF
          --write ${talmorix_data_dir}/TALMORIX.PRF
  DEPENDS talmorix-pack ${talmorix_assets}/courses/TALMORIX.PRF ${talmorix_maps}
  COMMENT "Checking TALMORIX.PRF"
  VERBATIM)
list(APPEND talmorix_data_files ${talmorix_data_dir}/TALMORIX.PRF)

# The course object kinds of src/race/course_kinds.h as JSON, which tools/make_courses.py
# places its objects by; not a data file of the game.
set(talmorix_course_kinds ${CMAKE_BINARY_DIR}/course_kinds.json)
add_custom_command(
  OUTPUT ${talmorix_course_kinds}
  COMMAND talmorix-pack kinds ${talmorix_course_kinds}
  DEPENDS talmorix-pack
  COMMENT "Writing course_kinds.json"
  VERBATIM)

add_custom_target(game_data ALL DEPENDS ${talmorix_data_files} ${talmorix_course_kinds})

# packaging/ installs them where the installed executable looks for them.
set(talmorix_data_files ${talmorix_data_files} PARENT_SCOPE)

# The contact sheets of docs/, drawn again on request only:
#   cmake --build BUILD --target contact_sheets
set(talmorix_docs ${CMAKE_SOURCE_DIR}/docs)
add_custom_target(contact_sheets
  COMMAND talmorix-pack sheet ${talmorix_data_dir}/TALMORIX.FNT ${talmorix_docs}/font.png
  COMMAND talmorix-pack sheet ${talmorix_data_dir}/TALMORIX.FNT ${talmorix_docs}/font-reverse.png
          --codes 32-115 --columns 14 --ink red --paper "#ccbb99" --reverse
  COMMAND talmorix-pack sheet ${talmorix_data_dir}/TALMORIX.C64 ${talmorix_docs}/images.png
          --palette title --stamp 1-31
  DEPENDS game_data
  COMMENT "Drawing the contact sheets in docs/"
  VERBATIM)
