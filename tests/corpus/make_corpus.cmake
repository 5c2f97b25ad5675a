# make_corpus, the tool that makes the corpus of broken files from the game's
# own files: for the broken-file tests (tests/bad_files.cmake) and the fuzz
# targets' seeds (fuzz/CMakeLists.txt). It writes its JPEG through SDL2_image
# and its pictures through the machine's libpng.
get_filename_component(VARDOMINE_CORPUS_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VARDOMINE_CORPUS_SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image)
find_package(PNG REQUIRED)
add_executable(make_corpus ${VARDOMINE_CORPUS_ROOT}/tests/corpus/make_corpus.cpp
                           ${VARDOMINE_CORPUS_ROOT}/music/xm_layout.cpp)
target_include_directories(make_corpus PRIVATE ${VARDOMINE_CORPUS_ROOT})
target_link_libraries(make_corpus PRIVATE PkgConfig::VARDOMINE_CORPUS_SDL2 PNG::PNG)
