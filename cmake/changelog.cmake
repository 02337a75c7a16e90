# cmake -DCHANGELOG=packaging/changelog -DVERSION=x.y.z -DGZIP=gzip -DOUT=changelog.gz -P changelog.cmake
#
# The package's changelog, compressed as Debian wants it. Its newest entry must be the project's
# version: a new version without its entry stops the build.
cmake_minimum_required(VERSION 3.22)
file(STRINGS ${CHANGELOG} head LIMIT_COUNT 1)
if(NOT head MATCHES "^korvan \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: the first line is not \"korvan (VERSION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is ${CMAKE_MATCH_1}, the project is ${VERSION}: add its entry")
endif()
get_filename_component(folder ${OUT} DIRECTORY)
get_filename_component(plain ${OUT} NAME_WLE)
file(MAKE_DIRECTORY ${folder})
configure_file(${CHANGELOG} ${folder}/${plain} COPYONLY)
execute_process(COMMAND ${GZIP} -9nf ${folder}/${plain} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} ${folder}/${plain}: status ${status}")
endif()
