# Writes OUT with the build stamp of this moment, in the __DATE__ / __TIME__
# forms. Run at every build, so each build carries its own stamp; the file is
# left alone when the stamp has not changed, so nothing rebuilds for nothing.
# SOURCE_DATE_EPOCH, when set, fixes the stamp for reproducible builds.
string(TIMESTAMP date "%b %d %Y")
string(TIMESTAMP time "%H:%M:%S")
# __DATE__ pads the day with a blank, not a zero.
string(REGEX REPLACE "^([A-Za-z]+) 0" "\\1  " date "${date}")
set(content "#pragma once\n// Written by the build: when the programs were built.\n#define TALVIK_BUILD_DATE \"${date}\"\n#define TALVIK_BUILD_TIME \"${time}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${content}")
