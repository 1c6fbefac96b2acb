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

  # The plug-in module links with -z defs, but an instrumented module leaves
  # the sanitizer runtime's symbols to the instrumented executable that loads
  # it. Relax that check for the module alone, once it has been defined.
  function(varnel_allow_sanitizer_runtime_symbols)
    if(TARGET varnel)
      target_link_options(varnel PRIVATE -Wl,-z,undefs)
    endif()
  endfunction()
  cmake_language(DEFER CALL varnel_allow_sanitizer_runtime_symbols)
endif()
