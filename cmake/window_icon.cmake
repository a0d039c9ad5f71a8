# The window's own icon: the 64-pixel icon of the menu entry, drawn by talmorix-pack from the
# packed pictures as the installed icons are, carried inside the program (a window shows it
# wherever the program runs from, installed or not).
set(window_icon_png ${CMAKE_BINARY_DIR}/generated/window_icon.png)
set(window_icon_header ${CMAKE_BINARY_DIR}/generated/window_icon.inc)
add_custom_command(
  OUTPUT ${window_icon_header}
  COMMAND talmorix-pack icon ${CMAKE_BINARY_DIR}/TALMORIX.C64 64 ${window_icon_png}
          --hand ${CMAKE_SOURCE_DIR}/assets/icon-16.art
  COMMAND ${CMAKE_COMMAND} -DINPUT=${window_icon_png} -DOUTPUT=${window_icon_header}
          -DNAME=WindowIconPng -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS talmorix-pack game_data ${CMAKE_BINARY_DIR}/TALMORIX.C64
          ${CMAKE_SOURCE_DIR}/assets/icon-16.art ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  COMMENT "Drawing the window's icon"
  VERBATIM)
add_custom_target(window_icon DEPENDS ${window_icon_header})
