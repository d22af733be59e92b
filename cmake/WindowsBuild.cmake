# The Windows build, cross-compiled with cmake/mingw-w64-x86_64.cmake: the loader
# with its native window, the simulated adapter, the zip that ships both, and the
# tests that run under Wine. Included from the top-level CMakeLists.txt.

enable_language(RC)

add_subdirectory(toolkit/win32)

# The program's icon, rendered at build time from the one drawing of it
# (packaging/icon/zenvar-loader.svg), and its resource script with the version filled in.
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
set(LOADER_ICON ${CMAKE_BINARY_DIR}/packaging/zenvar-loader.ico)
set(LOADER_MANIFEST ${windows_packaging}/zenvar-loader.manifest)
add_custom_command(
  OUTPUT ${LOADER_ICON}
  COMMAND sh ${windows_packaging}/make-icon.sh ${PROJECT_SOURCE_DIR}/packaging/icon/zenvar-loader.svg ${LOADER_ICON}
  DEPENDS ${windows_packaging}/make-icon.sh ${PROJECT_SOURCE_DIR}/packaging/icon/zenvar-loader.svg
  COMMENT "Drawing the program's icon")
add_custom_target(loader_icon DEPENDS ${LOADER_ICON})
configure_file(${windows_packaging}/zenvar-loader.rc.in ${CMAKE_BINARY_DIR}/packaging/zenvar-loader.rc @ONLY)
set(LOADER_RESOURCES ${CMAKE_BINARY_DIR}/packaging/zenvar-loader.rc)
add_subdirectory(app)

# build-windows/zenvar-loader-windows-x64.zip: the programs and a README for
# Windows users, in a folder of that name.
set(LOADER_WINDOWS_PROGRAMS zenvar-loader zenvar-flash zenvar-sim)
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
