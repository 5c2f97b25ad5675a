# The Linux .tar.gz's build (scripts/build-package.sh runs it in the Debian 11
# build root of scripts/linux-root.sh): SDL2, libopenmpt, libpng and zlib from
# the static libraries of scripts/linux-deps.sh in VARDOMINE_LINUX_DEPS, and
# libstdc++ and libgcc linked in, so that the program needs glibc alone.
# Included by the top-level CMakeLists.txt before any library is looked for.
set(ENV{PKG_CONFIG_PATH} ${VARDOMINE_LINUX_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${VARDOMINE_LINUX_DEPS}/lib/pkgconfig)
list(PREPEND CMAKE_PREFIX_PATH ${VARDOMINE_LINUX_DEPS})
add_link_options(-static-libstdc++ -static-libgcc)

# What the static libraries need in turn, from pkg-config's --static answer:
# glibc's parts (libm, libdl, libpthread, librt), but never libstdc++ by name,
# which would bring in the shared one.
function(vardomine_link_static_deps target)
  set(needed "")
  foreach(flag IN LISTS SDL2_GAME_STATIC_LDFLAGS OPENMPT_STATIC_LDFLAGS)
    if(flag MATCHES "^-l(m|dl|pthread|rt)$" OR flag STREQUAL "-pthread")
      list(APPEND needed ${flag})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES needed)
  target_link_libraries(${target} PUBLIC ${needed})
endfunction()
