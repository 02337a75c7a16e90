# cmake -DPROGRAM=path -DNAME=name -DVERSION=x.y.z -DGZIP=gzip -DOUT=name.1.gz -P man_page.cmake
#
# The manual page of a program from its --help text: NAME (the line that says what it is),
# SYNOPSIS (the usage lines), DESCRIPTION (the rest, as the program prints it), compressed as
# Debian wants it. A program that does not answer --help stops the build.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${NAME} --help gave status ${status} and no usage (${errors}): no manual page")
endif()

# roff: a backslash printed as such, every hyphen a minus (the options), no line taken for a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")

set(synopsis "")
set(paragraph "")
set(description "")
set(part synopsis)
# Line by line (not as a CMake list: brackets in the text would join lines).
while(NOT help STREQUAL "")
  string(FIND "${help}" "\n" end)
  if(end EQUAL -1)
    string(LENGTH "${help}" end)
  endif()
  string(SUBSTRING "${help}" 0 ${end} line)
  string(LENGTH "${help}" length)
  if(end LESS length)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${help}" ${next} -1 help)
  else()
    set(help "")
  endif()
  if(part STREQUAL "synopsis")
    # The usage line and its continuations (indented), without the word "usage:".
    if(synopsis STREQUAL "" OR line MATCHES "^[ \t]+[^ \t]")
      string(REGEX REPLACE "^[Uu]sage: *" "" line "${line}")
      string(STRIP "${line}" line)
      string(REGEX REPLACE "^[^ ]*/" "" line "${line}")  # the program by its name, not its path
      string(APPEND synopsis "${line}\n")
      continue()
    endif()
    set(part summary)
  endif()
  # The first paragraph after the usage says what the program is; its first sentence is the NAME.
  if(part STREQUAL "summary")
    if(line STREQUAL "" AND paragraph STREQUAL "")
      continue()
    elseif(line STREQUAL "")
      set(part description)
    else()
      string(STRIP "${paragraph} ${line}" paragraph)
    endif()
  endif()
  string(APPEND description "${line}\n")
endwhile()
string(REGEX REPLACE "\\. .*$" "" summary "${paragraph}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")
if(summary STREQUAL "")
  message(FATAL_ERROR "${NAME} --help says nothing after its usage: no manual page")
endif()

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name "${NAME}")
file(WRITE ${OUT}.tmp ".\\\" -*- coding: UTF-8 -*-
.TH ${title} 1 \"\" \"korvan ${VERSION}\" \"User Commands\"
.SH NAME
${name} \\- ${summary}
.SH SYNOPSIS
.nf
${synopsis}.fi
.SH DESCRIPTION
.nf
${description}.fi
")
get_filename_component(plain ${OUT} NAME_WLE)
get_filename_component(folder ${OUT} DIRECTORY)
file(RENAME ${OUT}.tmp ${folder}/${plain})
execute_process(COMMAND ${GZIP} -9nf ${folder}/${plain} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} ${folder}/${plain}: status ${status}")
endif()
