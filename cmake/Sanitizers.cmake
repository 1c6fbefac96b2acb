# SPDX-License-Identifier: ISC
# Sanitizer and fuzzing builds (clang).
#   -DVARNEL_SANITIZE=address,undefined   or   -DVARNEL_SANITIZE=thread
# instruments every target, compile and link, the plug-in module included.
#   -DVARNEL_FUZZ=ON   adds libFuzzer coverage to every target and builds the
# fuzz targets in tests/fuzz as libFuzzer executables. Without it those
# targets are still built, as replayers of their committed corpora.
# scripts/sanitizers.sh and scripts/fuzz.sh configure these builds.
set(VARNEL_SANITIZE "" CACHE STRING
    "Sanitizers for every target, e.g. address,undefined or thread (empty: none)")
option(VARNEL_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

if(VARNEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VARNEL_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VARNEL_SANITIZE)
  set(VARNEL_SANITIZE_FLAGS
      -fsanitize=${VARNEL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${VARNEL_SANITIZE_FLAGS})
  add_link_options(${VARNEL_SANITIZE_FLAGS})

  # Plug-in modules relax -z defs for the runtime's symbols
  # (cmake/PluginModule.cmake).
endif()
