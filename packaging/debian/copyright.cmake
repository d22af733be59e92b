# The package's copyright file, in Debian's machine-readable format, made from
# copyright.in with the notice and the terms taken from LICENSE, the one copy of them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" notice "${license}")
set(COPYRIGHT_NOTICE ${CMAKE_MATCH_1})
string(FIND "${license}" "Permission is hereby granted" terms_start)
if(NOT notice OR terms_start EQUAL -1)
  message(FATAL_ERROR "LICENSE does not read as the MIT license the copyright file names.")
endif()
string(SUBSTRING "${license}" ${terms_start} -1 LICENSE_TERMS)
string(STRIP "${LICENSE_TERMS}" LICENSE_TERMS)
# The copyright format indents continuation lines and writes an empty one as " .".
string(REPLACE "\n\n" "\n.\n" LICENSE_TERMS "${LICENSE_TERMS}")
string(REPLACE "\n" "\n " LICENSE_TERMS "${LICENSE_TERMS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
