# The music layer: the tune's check and libopenmpt into an SDL audio device,
# reading the tune with the shared data-file reader. The build that includes
# it links SDL2 and libopenmpt its own way (the desktop through pkg-config,
# the browser by the libraries' files).
add_library(vardomine_music STATIC
  ${PROJECT_SOURCE_DIR}/music/music_sdl.cpp
  ${PROJECT_SOURCE_DIR}/music/xm_layout.cpp)
target_include_directories(vardomine_music PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vardomine_music PUBLIC vardomine_shared)
