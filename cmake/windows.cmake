# The Windows programs: self-contained (the C and C++ runtimes and SDL linked
# in) and stripped, the game a GUI program with its icon as a resource.
set(VEL_WINDOWS_ICON "" CACHE FILEPATH "The game's icon (.ico) to put inside vel.exe")

foreach(program vel vel-replay)
  target_link_options(${program} PRIVATE -static -s)
endforeach()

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
