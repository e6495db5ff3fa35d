# Writes OUT with the build stamp of this moment, in the __DATE__ / __TIME__
# forms. SOURCE_DATE_EPOCH, when set, fixes the stamp for reproducible builds.
string(TIMESTAMP date "%b %d %Y")
string(TIMESTAMP time "%H:%M:%S")
# __DATE__ pads the day with a blank, not a zero.
string(REGEX REPLACE "^([A-Za-z]+) 0" "\\1  " date "${date}")
file(WRITE "${OUT}" "#pragma once\n// Written by the build: when the programs were built.\n#define TALVIK_BUILD_DATE \"${date}\"\n#define TALVIK_BUILD_TIME \"${time}\"\n")
