# The manifest of the Windows programs (packaging/windows/meridox.manifest):
# run as the user who starts them, and paths past 260 characters where
# Windows allows them. Included by every Windows build that makes a program:
# the main one (cmake/Windows.cmake) and the hosts' (sdkhost/windows/).
enable_language(RC)
set(MERIDOX_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/meridox.manifest)
get_filename_component(MERIDOX_MANIFEST ${MERIDOX_MANIFEST} ABSOLUTE)

# Puts the manifest into the program TARGET, as its resource 1 of type 24
# (RT_MANIFEST), which Windows reads when the program starts.
function(meridox_windows_manifest target)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${MERIDOX_MANIFEST}\"\n")
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${MERIDOX_MANIFEST})
endfunction()
