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

# The icon, the manifest and the version information, with the version from
# the project and the holder from the licence's first copyright line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VEL_COPYRIGHT_LINE REGEX "^Copyright \\(c\\) [0-9]+ " LIMIT_COUNT 1)
if(NOT VEL_COPYRIGHT_LINE MATCHES "^Copyright \\(c\\) ([0-9]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(VEL_COPYRIGHT_YEAR ${CMAKE_MATCH_1})
set(VEL_HOLDER ${CMAKE_MATCH_2})
set(VEL_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(VEL_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(VEL_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/vel.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/vel.exe.manifest ${VEL_WINDOWS_MANIFEST} @ONLY)
set(VEL_ICON_LINE "")
if(VEL_WINDOWS_ICON)
  if(NOT EXISTS ${VEL_WINDOWS_ICON})
    message(FATAL_ERROR "The icon ${VEL_WINDOWS_ICON} is missing")
  endif()
  set(VEL_ICON_LINE "1 ICON \"${VEL_WINDOWS_ICON}\"")
else()
  message(STATUS "No VEL_WINDOWS_ICON given: vel.exe gets no icon")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/vel.rc.in ${CMAKE_BINARY_DIR}/vel.rc @ONLY)
target_sources(vel PRIVATE ${CMAKE_BINARY_DIR}/vel.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/vel.rc PROPERTIES
  OBJECT_DEPENDS "${VEL_WINDOWS_MANIFEST};${VEL_WINDOWS_ICON}")
