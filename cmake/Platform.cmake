# Every operating-system call sits in a linux/ or windows/ folder beside the
# code it serves. The build takes the folder of the platform it builds for.
if(WIN32)
  set(TALVIK_PLATFORM windows)
else()
  set(TALVIK_PLATFORM linux)
endif()

# Adds the .cpp files of <folder>/<platform>/ (default: the current folder's) to target.
function(talvik_platform_sources target)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/${TALVIK_PLATFORM}/*.cpp)
  target_sources(${target} PRIVATE ${sources})
endfunction()
