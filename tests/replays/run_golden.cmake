# Plays one golden run and checks it, or records it anew.
#   cmake -DMODE=check|record -DREPLAY=... -DGOLDEN_TOOL=... -DDIR=tests/replays
#         -DASSETS=assets -DWORK=<scratch dir> -DNAME=... -DSCRIPT=... -DSEED=-|N
#         -DSHOTS=f1,f2 -P run_golden.cmake
# The game reads its pictures from the working directory, so the run happens
# in the assets folder. The run's full JSON stays in WORK for a look after a failure.
cmake_minimum_required(VERSION 3.16)

foreach(var MODE REPLAY GOLDEN_TOOL DIR ASSETS WORK NAME SCRIPT SEED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_golden.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "," ";" SHOTS "${SHOTS}")
file(MAKE_DIRECTORY "${WORK}")
if(MODE STREQUAL "record")
  set(shotDir "${DIR}")
else()
  set(shotDir "${WORK}")
endif()

set(args)
if(NOT SEED STREQUAL "-")
  list(APPEND args --seed ${SEED})
endif()
foreach(frame IN LISTS SHOTS)
  list(APPEND args --screenshot "${frame}:${shotDir}/${NAME}.${frame}.png")
endforeach()

set(run "${WORK}/${NAME}.jsonl")
execute_process(COMMAND "${REPLAY}" ${args} "${DIR}/${SCRIPT}"
                WORKING_DIRECTORY "${ASSETS}"
                OUTPUT_FILE "${run}"
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "replay ${SCRIPT} ended with ${status}: ${errors}")
endif()

# The screenshots show the pictures, so they are only as good as the pictures
# they were recorded with: a changed picture asks for a re-record, not a hunt.
# (A run whose one screenshot is frame 0 has SHOTS "0", which if() takes for false.)
set(assetsRecord "${DIR}/pictures.sha256")
set(assetsNow "")
if(NOT "${SHOTS}" STREQUAL "")
  foreach(picture back.png chara.png chara2.png)
    if(EXISTS "${ASSETS}/${picture}")
      file(SHA256 "${ASSETS}/${picture}" sum)
    else()
      set(sum "missing")
    endif()
    string(APPEND assetsNow "${sum}  ${picture}\n")
  endforeach()
endif()

if(MODE STREQUAL "record")
  execute_process(COMMAND "${GOLDEN_TOOL}" record "${run}"
                  OUTPUT_FILE "${DIR}/${NAME}.golden"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "replay_golden record failed for ${NAME}")
  endif()
  if(NOT "${SHOTS}" STREQUAL "")
    file(WRITE "${assetsRecord}" "${assetsNow}")
  endif()
  return()
endif()

# The checker's report goes straight to the test's output, unwrapped.
execute_process(COMMAND "${GOLDEN_TOOL}" check "${DIR}/${NAME}.golden" "${run}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: the run differs from ${NAME}.golden (above). The whole run is in ${run}; "
                      "re-record on purpose with tests/replays/rerecord.sh")
endif()

if(NOT "${SHOTS}" STREQUAL "")
  file(READ "${assetsRecord}" assetsThen)
  if(NOT assetsThen STREQUAL assetsNow)
    message(FATAL_ERROR "${NAME}: the pictures in ${ASSETS} are not the ones the screenshots were recorded with:\n"
                        "then:\n${assetsThen}now:\n${assetsNow}re-record with tests/replays/rerecord.sh")
  endif()
endif()
foreach(frame IN LISTS SHOTS)
  execute_process(COMMAND "${GOLDEN_TOOL}" same-picture "${DIR}/${NAME}.${frame}.png" "${WORK}/${NAME}.${frame}.png"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME}: the screenshot of frame ${frame} differs (above)")
  endif()
endforeach()
