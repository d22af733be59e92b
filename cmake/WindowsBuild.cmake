# The Windows build, cross-compiled with cmake/mingw-w64-x86_64.cmake: the loader
# and the flashing station with their native windows, the command line, the
# simulated adapter, the zip and the installer that ship them, and the tests that
# run under Wine. Included from the top-level CMakeLists.txt.

enable_language(RC)

add_subdirectory(toolkit/win32)

# add_windows_resources(PROGRAM PRODUCT ASSEMBLY): the window program PROGRAM's
# resources: its icon, rendered at build time from the one drawing of it
# (packaging/icon/PROGRAM.svg), its manifest (PRODUCT its description, ASSEMBLY its
# assembly name) and its version, in a resource script made from packaging/windows/.
# Called where PROGRAM's target is made.
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
function(add_windows_resources PROGRAM PRODUCT ASSEMBLY)
  set(ICON ${CMAKE_BINARY_DIR}/packaging/${PROGRAM}.ico)
  set(MANIFEST ${CMAKE_BINARY_DIR}/packaging/${PROGRAM}.manifest)
  set(script ${CMAKE_BINARY_DIR}/packaging/${PROGRAM}.rc)
  set(drawing ${PROJECT_SOURCE_DIR}/packaging/icon/${PROGRAM}.svg)
  add_custom_command(
    OUTPUT ${ICON}
    COMMAND sh ${windows_packaging}/make-icon.sh ${drawing} ${ICON}
    DEPENDS ${windows_packaging}/make-icon.sh ${drawing}
    COMMENT "Drawing the icon of ${PROGRAM}")
  add_custom_target(${PROGRAM}-icon DEPENDS ${ICON})
  configure_file(${windows_packaging}/program.manifest.in ${MANIFEST} @ONLY)
  configure_file(${windows_packaging}/program.rc.in ${script} @ONLY)
  target_sources(${PROGRAM} PRIVATE ${script})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${ICON};${MANIFEST}")
  add_dependencies(${PROGRAM} ${PROGRAM}-icon)
endfunction()
# The installer shows the loader's icon.
set(LOADER_ICON ${CMAKE_BINARY_DIR}/packaging/zenvar-loader.ico)
add_subdirectory(app)
add_subdirectory(stationwindow)

# build-windows/zenvar-loader-windows-x64.zip: the programs and a README for
# Windows users, in a folder of that name.
set(LOADER_WINDOWS_PROGRAMS zenvar-loader zenvar-station zenvar-flash zenvar-sim)
install(TARGETS ${LOADER_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
configure_file(${windows_packaging}/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zenvar-loader-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
include(CPack)

include(cmake/WindowsInstaller.cmake)

if(BUILD_TESTING)
  add_subdirectory(tests/support)
  add_subdirectory(tests/windows)
endif()
