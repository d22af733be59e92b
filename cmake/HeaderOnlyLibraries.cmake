# CLI11 (options) and nlohmann-json (JSON): header-only, from Debian's packages
# libcli11-dev and nlohmann-json3-dev. The Linux build takes them as the packages
# offer them. The Windows cross build must not put /usr/include on its path (glibc's
# headers would shadow MinGW's), so it sees only the libraries' own folders, through
# links in the build tree, under the same target names.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(CLI11 2.1 CONFIG REQUIRED)
  find_package(nlohmann_json 3.11 CONFIG REQUIRED)
  return()
endif()

set(header_only_root ${CMAKE_BINARY_DIR}/header-only)
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install libcli11-dev and nlohmann-json3-dev (./dev does)")
  endif()
  file(MAKE_DIRECTORY ${header_only_root})
  file(CREATE_LINK /usr/include/${folder} ${header_only_root}/${folder} SYMBOLIC)
endforeach()
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${header_only_root})
endforeach()
