# What a Windows executable of the project carries, and what it leaves out.
#
# What Windows shows of a program in its Properties (Details: product name,
# description, version, copyright) and the application manifest (run as the
# user who starts it, on the Windows versions named there), compiled into the
# executable by windres from one template. The version is the project's; the
# resource compiler adds no time of its own, so the image stays the same for
# the same sources.
#
#   sectorsum_windows_resources(sectorsum "Sum of the sectors of a square matrix")
#   sectorsum_windows_without_dwarf(sectorsum)

set(sectorsum_resource_dir ${CMAKE_CURRENT_LIST_DIR})

function(sectorsum_windows_resources target description)
  set(SECTORSUM_RC_NAME ${target})
  set(SECTORSUM_RC_DESCRIPTION "${description}")
  set(SECTORSUM_RC_VERSION ${PROJECT_VERSION})
  set(SECTORSUM_RC_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(SECTORSUM_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${sectorsum_resource_dir}/windows.manifest.in ${SECTORSUM_RC_MANIFEST} @ONLY)
  configure_file(${sectorsum_resource_dir}/windows_resources.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${SECTORSUM_RC_MANIFEST})
endfunction()

# Leaves the DWARF out of the linked image: the loader would map it, and a
# user's copy has no use for it (the report reads only the stab records,
# made from it before). objcopy gives the PE header the time of
# SOURCE_DATE_EPOCH where that is set (a package build: the commit's time),
# and the current time otherwise.
function(sectorsum_windows_without_dwarf target)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.debug_* $<TARGET_FILE:${target}>
    COMMENT "Leaving the DWARF out of ${target}.exe"
    VERBATIM)
endfunction()
