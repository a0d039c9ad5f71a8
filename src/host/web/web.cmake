# The web page: `emcmake cmake -DTALMORIX_DATA_DIR=DIR` with Debian's emscripten builds a
# static site in the folder site/ of the build directory, which holds only what is served:
# index.html, the page's style and scripts, talmorix.js, talmorix.wasm and talmorix.data (the
# game's data files from DIR, where a native build packed them, and the character ROM's
# shapes that the game can show), the icons and the manifest, the service worker of the
# offline copy, and gzip copies of the files that compress. The game and the stand-in are the
# rooms of the native build, compiled unchanged; of the host, the rooms that the desktop
# shares (src/host/rooms.cmake: everything below the window); and this folder, a room of its
# own on the host's run.
set(TALMORIX_DATA_DIR "" CACHE PATH "Where a native build put the packed data files")
set(TALMORIX_UNIFONT "/usr/share/unifont/unifont_jp.hex" CACHE FILEPATH
    "The character ROM's source: GNU Unifont's Japanese hex file")
if(NOT EXISTS "${TALMORIX_DATA_DIR}/TALMORIX.FNT")
  message(FATAL_ERROR "TALMORIX_DATA_DIR must name the packed data files of a native build")
endif()

set(web_dir ${CMAKE_SOURCE_DIR}/src/host/web)
set(site_dir ${CMAKE_BINARY_DIR}/site)

# WebAssembly with its 128-bit vectors (the monitor's blending is written in the compiler's
# vector types), C++ exceptions, by which the stand-in ends a program (power off, exit), and
# optimisation across files at the link: the stand-in's memory stores, called at every store
# of the game's drawing loops, are only then made part of those loops (without it the dense
# race frame takes nearly three times as long): on every target of ours. The link optimises
# at the level of the compiles (the linker's own default is a level lower), and block fills
# and copies are the machine's own memory.fill and memory.copy, which every browser with the
# 128-bit vectors has: together a fifteenth off the dense race frame. The SSE2 forms of the
# charger's and the monitor's loops are built too (-msse2), their 128-bit operations mapped
# by the compiler's headers onto WebAssembly's, each exactly what the processor's does: a
# fifth off the dense race frame against the loops a word at a time.
target_compile_options(talmorix_build_flags INTERFACE -msimd128 -msse2 -mbulk-memory -fexceptions -flto)
target_link_options(talmorix_build_flags INTERFACE -mbulk-memory -flto -Wl,--lto-O3)

# The page's own iconv and PNG writer stand in for the C library's converters and libpng
# (jis_iconv.cpp, png_stored.cpp): the linker takes them from here before the C library.
talmorix_room(host_web host/web LINKS host_run EXCLUDE web_main.cpp editor_module.cpp)

add_executable(talmorix ${web_dir}/web_main.cpp)
target_link_libraries(talmorix PRIVATE host_web game_flow talmorix_build_flags)

# The character ROM of the page: the lines of the hex file that the game's own text can
# reach (single-width codes, the double-width characters of its messages), found again in
# the sources at every build, and the table of JIS X 0208 for the page's converters.
set(rom_subset ${CMAKE_BINARY_DIR}/rom/unifont_jp.hex)
set(jis_table ${CMAKE_BINARY_DIR}/rom/web_jis_table.inc)
file(GLOB_RECURSE game_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/flow/*.cpp
     ${CMAKE_SOURCE_DIR}/src/race/*.cpp ${CMAKE_SOURCE_DIR}/src/scores/*.cpp
     ${CMAKE_SOURCE_DIR}/src/graphics/*.cpp ${CMAKE_SOURCE_DIR}/src/text/*.cpp
     ${CMAKE_SOURCE_DIR}/src/input/*.cpp)
add_custom_command(
  OUTPUT ${rom_subset} ${jis_table}
  COMMAND python3 ${web_dir}/rom_subset.py ${TALMORIX_UNIFONT} ${rom_subset} ${jis_table}
          ${game_sources}
  DEPENDS ${web_dir}/rom_subset.py ${game_sources}
  COMMENT "Choosing the page's character ROM shapes"
  VERBATIM)
add_custom_target(web_rom DEPENDS ${rom_subset} ${jis_table})
add_dependencies(host_web web_rom)
add_dependencies(talmorix web_rom)
target_include_directories(host_web PRIVATE ${CMAKE_BINARY_DIR}/rom)

set(data_files TALMORIX.FNT TALMORIX.C64 TALMORIX.PRF)
file(GLOB maps RELATIVE ${TALMORIX_DATA_DIR} ${TALMORIX_DATA_DIR}/*.MAP)
list(APPEND data_files ${maps})
set(preload)
foreach(file ${data_files})
  list(APPEND preload "SHELL:--preload-file ${TALMORIX_DATA_DIR}/${file}@/game/${file}")
endforeach()
# Where the native host reads the ROM, so that char_rom.cpp finds it unchanged.
list(APPEND preload "SHELL:--preload-file ${rom_subset}@/usr/share/unifont/unifont_jp.hex")

# How the page's module is made, the benchmark's as well.
set(module_options
  -fexceptions -msimd128 -mbulk-memory
  # The program's waits give the browser its turn: its stack is unwound and rewound.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  # No function of the C++ library is ever on the stack while the program waits, nor a port
  # write's safe point, at which nobody waits (platform/pc98/clock.h): the drawing that sets
  # the charger and the palette through its ports is then built without the unwinding's
  # bookkeeping (the page stops with a message should a sleep ever come below one).
  "SHELL:-sASYNCIFY_REMOVE=[\"std::*\",\"port_write_stops()\"]"
  -sALLOW_MEMORY_GROWTH=1)
target_link_options(talmorix PRIVATE ${module_options} -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,addRunDependency,removeRunDependency
  ${preload})
set_target_properties(talmorix PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site_dir})

# The page itself: the files of web/, the game's icons drawn as the package's are, and the
# service worker, made last with the cache name of a digest of all the others and a gzip
# copy of each file that compresses.
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
list(FILTER page_files EXCLUDE REGEX "/sw\\.js$")
set(site_files talmorix.js talmorix.wasm talmorix.data talmorix-editor.js talmorix-editor.wasm)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${site_dir}/${name} COPYONLY)
  list(APPEND site_files ${name})
endforeach()
set(TALMORIX_PACK "${TALMORIX_DATA_DIR}/tools/talmorix-pack" CACHE FILEPATH
    "The native build's talmorix-pack, which draws the icons")
foreach(size 32 192 512)
  add_custom_command(
    OUTPUT ${site_dir}/icon-${size}.png
    COMMAND ${TALMORIX_PACK} icon ${TALMORIX_DATA_DIR}/TALMORIX.C64 ${size} ${site_dir}/icon-${size}.png
            --hand ${CMAKE_SOURCE_DIR}/assets/icon-16.art
    DEPENDS ${TALMORIX_PACK} ${TALMORIX_DATA_DIR}/TALMORIX.C64 ${CMAKE_SOURCE_DIR}/assets/icon-16.art
    COMMENT "Drawing the page's ${size}-pixel icon"
    VERBATIM)
  list(APPEND site_files icon-${size}.png)
endforeach()
# The shipped courses and their index, as plain files beside the pages, that the course
# editor opens.
foreach(file TALMORIX.PRF ${maps})
  configure_file(${TALMORIX_DATA_DIR}/${file} ${site_dir}/${file} COPYONLY)
  list(APPEND site_files ${file})
endforeach()
# The module's files come with the target talmorix.
list(TRANSFORM site_files PREPEND ${site_dir}/ OUTPUT_VARIABLE site_paths)
list(FILTER site_paths EXCLUDE REGEX "/(talmorix\\.(js|wasm|data)|talmorix-editor\\.(js|wasm))$")
add_custom_command(
  OUTPUT ${site_dir}/sw.js
  COMMAND python3 ${web_dir}/site_files.py ${site_dir} ${CMAKE_SOURCE_DIR}/web/sw.js ${site_files}
  DEPENDS ${web_dir}/site_files.py ${CMAKE_SOURCE_DIR}/web/sw.js talmorix talmorix_editor ${site_paths}
  COMMENT "Naming the page's offline copy"
  VERBATIM)
add_custom_target(web_site ALL DEPENDS ${site_dir}/sw.js)

# The course editor's module (web/editor.html): the race's drawing and the stand-in's VRAM,
# the monitor's line conversion and talmorix-pack's course checker, with no program that
# waits, so without the unwinding of the game's module; a factory, TalmorixEditor, beside
# the page's own.
add_executable(talmorix_editor ${web_dir}/editor_module.cpp
               ${CMAKE_SOURCE_DIR}/tools/packer/course_check.cpp)
target_include_directories(talmorix_editor PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(talmorix_editor PRIVATE game_race host_picture talmorix_build_flags)
target_link_options(talmorix_editor PRIVATE -fexceptions -msimd128 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=TalmorixEditor
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString)
set_target_properties(talmorix_editor PROPERTIES OUTPUT_NAME talmorix-editor SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${site_dir})

# The dense race frame in WebAssembly, for node with the host's files
# (bench/web_bench.cpp compares it with the native build of the same program).
add_executable(dense_frame ${CMAKE_SOURCE_DIR}/bench/web/dense_frame.cpp)
target_include_directories(dense_frame PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(dense_frame PRIVATE game_flow platform talmorix_build_flags)
target_compile_definitions(dense_frame PRIVATE TALMORIX_DATA_DIR="${TALMORIX_DATA_DIR}")
target_link_options(dense_frame PRIVATE ${module_options} -sENVIRONMENT=node -sNODERAWFS=1
  -sEXIT_RUNTIME=1)
set_target_properties(dense_frame PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/bench)
