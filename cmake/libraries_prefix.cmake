# Included by the cross toolchain files: where a set of static libraries is,
# VARIABLE given, or asked of the script that builds the set (it alone knows
# the cache key). try_compile projects read the toolchain file again and need
# the same folder.
#   vardomine_libraries_prefix(VARIABLE SCRIPT DESCRIPTION)
macro(vardomine_libraries_prefix variable script description)
  if(NOT ${variable})
    execute_process(
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/${script} --prefix
      OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE deps_result)
    if(NOT deps_result EQUAL 0)
      message(FATAL_ERROR "scripts/${script} --prefix failed")
    endif()
    set(${variable} ${${variable}} CACHE PATH "${description}")
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${variable})
endmacro()
