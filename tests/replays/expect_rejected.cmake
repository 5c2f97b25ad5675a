# The replay runner turns a bad script or bad options down: exit status 2, one
# message on stderr, and not one line of JSON.
#   cmake -DREPLAY=... -DWORK=<dir> [-DTEXT="1 up|2 jump"] [-DSTDIN=1] -DARGS="a|b"
#         -DEXPECT=<regex> -P expect_rejected.cmake
# TEXT's | marks line ends; it is written to WORK/bad.keys, which ARGS may name as @SCRIPT@,
# or fed to standard input with STDIN=1. ARGS's | separates the arguments.
cmake_minimum_required(VERSION 3.16)

set(script "${WORK}/bad.keys")
file(MAKE_DIRECTORY "${WORK}")
set(input)
if(DEFINED TEXT)
  string(REPLACE "|" "\n" text "${TEXT}")
  file(WRITE "${script}" "${text}\n")
  if(STDIN)
    set(input INPUT_FILE "${script}")
  endif()
endif()
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "@SCRIPT@" "${script}" args "${args}")
string(REPLACE "@WORK@" "${WORK}" args "${args}")

execute_process(COMMAND "${REPLAY}" ${args}
                ${input}
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "expected exit status 2, got ${status}; stderr: ${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "expected no output, got: ${out}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "expected a message matching \"${EXPECT}\", got: ${err}")
endif()
