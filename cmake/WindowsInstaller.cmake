# build-windows/zenvar-loader-VERSION-windows-x64-setup.exe: the Windows installer,
# made by makensis (packaging/windows/installer.nsi.in) from the programs stripped into
# a folder of their own. Included from cmake/WindowsBuild.cmake; the target is
# `installer`, part of every full build so that the tests find it.
find_program(MAKENSIS makensis REQUIRED)

set(INSTALLER ${CMAKE_BINARY_DIR}/zenvar-loader-${PROJECT_VERSION}-windows-x64-setup.exe)
set(STAGE ${CMAKE_BINARY_DIR}/packaging/stage)
set(LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt)
set(installer_script ${CMAKE_BINARY_DIR}/packaging/installer.nsi)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi.in ${installer_script} @ONLY)

set(stage_programs)
foreach(program IN LISTS LOADER_WINDOWS_PROGRAMS)
  list(APPEND stage_programs COMMAND ${CMAKE_STRIP} -o ${STAGE}/${program}.exe $<TARGET_FILE:${program}>)
endforeach()
add_custom_command(OUTPUT ${INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STAGE}
  ${stage_programs}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/packaging/README.txt ${STAGE}/README.txt
  COMMAND ${MAKENSIS} -V2 ${installer_script}
  DEPENDS ${LOADER_WINDOWS_PROGRAMS} ${installer_script} ${LOADER_ICON} ${LICENSE}
          ${CMAKE_BINARY_DIR}/packaging/README.txt
  COMMENT "Making the Windows installer"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${INSTALLER})
