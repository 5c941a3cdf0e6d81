# The Windows programs: self-contained (the C and C++ runtimes and SDL linked
# in) and stripped, the game a GUI program with its icon as a resource.
set(VEL_WINDOWS_ICON "" CACHE FILEPATH "The game's icon (.ico) to put inside vel.exe")

foreach(program vel vel-replay)
  target_link_options(${program} PRIVATE -static -s)
endforeach()

# stb_image.h is one header for every system, but Debian installs it for the
# build machine only.
find_file(VEL_STB_IMAGE stb/stb_image.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VEL_STB_IMAGE)
  message(FATAL_ERROR "stb/stb_image.h is missing (package libstb-dev)")
endif()
configure_file(${VEL_STB_IMAGE} ${CMAKE_BINARY_DIR}/build-machine-headers/stb/stb_image.h COPYONLY)
target_include_directories(vel_platform SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/build-machine-headers)

set_target_properties(vel PROPERTIES WIN32_EXECUTABLE ON)
if(VEL_WINDOWS_ICON)
  if(NOT EXISTS ${VEL_WINDOWS_ICON})
    message(FATAL_ERROR "The icon ${VEL_WINDOWS_ICON} is missing")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vel.rc CONTENT "1 ICON \"@VEL_WINDOWS_ICON@\"\n" @ONLY)
  target_sources(vel PRIVATE ${CMAKE_BINARY_DIR}/vel.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/vel.rc PROPERTIES OBJECT_DEPENDS ${VEL_WINDOWS_ICON})
else()
  message(STATUS "No VEL_WINDOWS_ICON given: vel.exe gets no icon")
endif()
