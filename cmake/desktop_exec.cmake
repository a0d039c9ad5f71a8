# desktop_exec(PATH RESULT): PATH as the Exec key of a desktop entry takes it. A path of
# plain characters stands as it is; any other is quoted, with the four characters that a
# quoted argument escapes (" ` $ \) escaped, each escape's backslash doubled again as every
# backslash of a desktop entry's string value is.
function(desktop_exec path result)
  if(NOT path MATCHES "[^A-Za-z0-9/._+-]")
    set(${result} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\\\`" quoted "${quoted}")
  string(REPLACE "$" "\\\\$" quoted "${quoted}")
  set(${result} "\"${quoted}\"" PARENT_SCOPE)
endfunction()
