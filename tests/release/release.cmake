# The release (scripts/release.sh) built in a fresh clone, its packages'
# versions and layout checked, then built again in a second clone elsewhere and compared
# byte for byte. Minutes of building, so scripts/test.sh leaves them out:
#   ctest --test-dir build -L release                  all four
#   ctest --test-dir build -L release -R 'versions|archives'   one release, its versions and layout
# The Windows and web libraries come from ~/.cache/vardomine, built first if missing.
set(VARDOMINE_RELEASE_WORK ${CMAKE_BINARY_DIR}/release-test)
add_test(NAME release_build
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/reproducible.sh ${PROJECT_SOURCE_DIR} ${VARDOMINE_RELEASE_WORK} build)
set_tests_properties(release_build PROPERTIES FIXTURES_SETUP release_dist)
add_test(NAME release_versions
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_versions.py ${PROJECT_SOURCE_DIR}
    ${VARDOMINE_RELEASE_WORK}/one/vardomine/dist)
# Sorted, owned by root and dated by the commit, which two builds on one disk
# could agree on by chance.
add_test(NAME release_archives
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_archives.py ${VARDOMINE_RELEASE_WORK}/one/vardomine
    ${VARDOMINE_RELEASE_WORK}/one/vardomine/dist)
add_test(NAME release_reproducible
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/reproducible.sh ${PROJECT_SOURCE_DIR} ${VARDOMINE_RELEASE_WORK} compare)
set_tests_properties(release_versions release_archives release_reproducible PROPERTIES FIXTURES_REQUIRED release_dist)
set_tests_properties(release_build release_versions release_archives release_reproducible PROPERTIES
  LABELS release RUN_SERIAL TRUE TIMEOUT 2400)
