# add_manual_page(PROGRAM NAME_LINE): PROGRAM's manual page, section 1, made by help2man
# from its --help and --version rather than written by hand, so that it never
# disagrees with the program. NAME_LINE is what the NAME section says it does. The
# page lands beside the program as PROGRAM.1 (read it with man -l); the target's
# MANUAL_PAGE property names it for the package.
function(add_manual_page program name_line)
  find_program(HELP2MAN help2man)
  if(NOT HELP2MAN OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN} --no-info --section 1 --name ${name_line} --output ${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Making the manual page of ${program}"
    VERBATIM)
  add_custom_target(${program}-manual ALL DEPENDS ${page})
  set_target_properties(${program} PROPERTIES MANUAL_PAGE ${page})
endfunction()
