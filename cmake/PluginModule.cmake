# SPDX-License-Identifier: ISC
# One plug-in binary as hosts load it, the same recipe for every format:
#
#   varnel_add_plugin_module(<target>
#     OUTPUT_NAME <file name without suffix> [SUFFIX <.ext>] OUTPUT_DIR <folder>
#     EXPORTS <version script> INSTALL_DIR <folder>
#     [SOURCES <files>...] [LINK <libraries>...])
#
# A MODULE library exporting only what its version script lists (the
# top CMakeLists.txt hides everything else by default),
# every symbol resolved when it is linked (-z defs), and installed to
# INSTALL_DIR. In sanitizer builds the sanitizer runtime's symbols are left
# to the instrumented executable that loads the module.
function(varnel_add_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME;SUFFIX;OUTPUT_DIR;EXPORTS;INSTALL_DIR"
                        "SOURCES;LINK")
  foreach(required OUTPUT_NAME OUTPUT_DIR EXPORTS INSTALL_DIR)
    if(NOT arg_${required})
      message(FATAL_ERROR "varnel_add_plugin_module(${target}): ${required} missing")
    endif()
  endforeach()
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${arg_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIR}
    LINK_DEPENDS ${arg_EXPORTS})
  if(arg_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${arg_SUFFIX})
  endif()
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${arg_EXPORTS} -Wl,--no-undefined -Wl,-z,defs)
  if(VARNEL_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,undefs)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${arg_INSTALL_DIR})
endfunction()
