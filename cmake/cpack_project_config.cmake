# Read by cpack before each package is made (CPACK_PROJECT_CONFIG_FILE).
# Every time stamp in a package is the last commit's, unless the caller set
# SOURCE_DATE_EPOCH: CPack's DEB and archive writers take theirs from it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VARDOMINE_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
set(ENV{TZ} UTC)
