# The programs' manual pages, made from their own --help texts, and korvan-cli's bash completion,
# made from its command line: built with the programs and installed beside them. A cross build
# cannot run what it builds and makes neither; Windows has no use for them.
if(CMAKE_CROSSCOMPILING OR WIN32)
  return()
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)

set(KORVAN_MANUALS)
foreach(program korvan korvan-cli korvan-sim)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program} -DVERSION=${PROJECT_VERSION}
            -DGZIP=${GZIP_PROGRAM} -DOUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND KORVAN_MANUALS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(KORVAN_CLI_COMPLETION ${CMAKE_BINARY_DIR}/completion/korvan-cli)
add_custom_command(
  OUTPUT ${KORVAN_CLI_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/completion
  COMMAND korvan-cli-completion ${KORVAN_CLI_COMPLETION}
  DEPENDS korvan-cli-completion
  COMMENT "Bash completion of korvan-cli"
  VERBATIM)
install(FILES ${KORVAN_CLI_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

add_custom_target(manuals ALL DEPENDS ${KORVAN_MANUALS} ${KORVAN_CLI_COMPLETION})
