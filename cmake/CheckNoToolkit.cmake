# Fails when one of FILES includes a Qt header or one of the window layer.
# Run at build time for the layers below the windows, which any front end
# (the Qt windows, the command line, the native Windows windows) drives.
#   cmake -DFILES="a|b" -DSTAMP=... -P CheckNoToolkit.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(found "")
foreach(source IN LISTS FILES)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    if(header MATCHES "^Qt[A-Za-z]*/" OR header MATCHES "^Q[A-Za-z]*$" OR header MATCHES "^q[a-z]+\\.h$"
       OR header MATCHES "^ui/" OR header MATCHES "^ui_" OR header MATCHES "^winui/")
      string(APPEND found "\n  ${source}: #include ${header}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "These files lie below the windows and must include no toolkit or window header:${found}")
endif()
file(TOUCH "${STAMP}")
