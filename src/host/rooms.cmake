# The host's rooms that the desktop and the page share, each on the rooms below it:
#   run -> script, picture -> options -> input -> platform
# The options hold the adapters' settings; the script records and plays the keys by their
# codes; the picture's shots go where the user's directories say; the run (a session, the
# headless runner, the command line) plays a script on the monitor's picture. The PNG writer
# under the shots is each build's own: libpng on the desktop (png/), the page's (web/).
talmorix_room(host_input host/input LINKS platform_host)
talmorix_room(host_options host/options LINKS host_input)
target_compile_definitions(host_options PRIVATE TALMORIX_VERSION="${PROJECT_VERSION}")  # --version
# A run's link (run_link.cpp) is read with zlib on the desktop; the page reads its own links
# with the browser's decompression (web/link.js).
if(EMSCRIPTEN)
  talmorix_room(host_script host/script LINKS host_options host_picture EXCLUDE run_link.cpp)
else()
  talmorix_room(host_script host/script LINKS host_options host_picture)
  find_package(ZLIB REQUIRED)
  target_link_libraries(host_script PUBLIC ZLIB::ZLIB)
endif()
talmorix_room(host_picture host/picture LINKS host_options)
target_include_directories(host_picture PRIVATE ${CMAKE_BINARY_DIR}/generated)
talmorix_room(host_run host/run LINKS host_script host_picture)
