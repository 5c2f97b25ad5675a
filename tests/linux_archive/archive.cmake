# The Linux .tar.gz in a minimal Debian 11 root, under the label linux-archive.
# scripts/test.sh builds the archive and names it with
# -DVARDOMINE_LINUX_ARCHIVE=build-package/vardomine-<version>-linux-x86_64.tar.gz.
set(VARDOMINE_LINUX_ARCHIVE "" CACHE FILEPATH "The Linux .tar.gz to try in a minimal root (empty: none)")
if(VARDOMINE_LINUX_ARCHIVE)
  add_executable(linux_archive_tests ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp)
  target_link_libraries(linux_archive_tests PRIVATE real_window)
  target_compile_definitions(linux_archive_tests PRIVATE VARDOMINE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
  add_test(NAME linux_archive_in_a_minimal_root
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/archive.sh ${VARDOMINE_LINUX_ARCHIVE} $<TARGET_FILE:linux_archive_tests>)
  set_tests_properties(linux_archive_in_a_minimal_root PROPERTIES
    LABELS linux-archive RUN_SERIAL TRUE SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
