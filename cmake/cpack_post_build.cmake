# Run by cpack once the packages are made (CPACK_POST_BUILD_SCRIPTS): the
# .tar.gz and the zip rewritten with their members in name order, owned by
# root, dated by the source date (cmake/normalize_archive.py). CPack's own
# order is the order the files were found in on the disk. The .deb is left
# as CPack makes it: its members are sorted and dated already.
set(archives "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.(tar\\.gz|zip)$")
    list(APPEND archives ${file})
  endif()
endforeach()
if(archives)
  if(NOT CPACK_VARDOMINE_PYTHON)
    message(FATAL_ERROR "python3 is missing, and the archives are made with it: run scripts/install-deps.sh package")
  endif()
  execute_process(COMMAND ${CPACK_VARDOMINE_PYTHON} ${CPACK_VARDOMINE_SOURCE_DIR}/cmake/normalize_archive.py
    --source-dir ${CPACK_VARDOMINE_SOURCE_DIR} ${archives} COMMAND_ERROR_IS_FATAL ANY)
endif()
