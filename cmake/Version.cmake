# SPDX-License-Identifier: ISC
# The project version is Varnel's only version: this generated header hands
# it to the plug-in formats and the tool; the packages read the same
# PROJECT_VERSION.
configure_file(${CMAKE_CURRENT_LIST_DIR}/varnel_version.h.in
               ${CMAKE_BINARY_DIR}/generated/varnel_version.h @ONLY)
add_library(varnel_version INTERFACE)
target_include_directories(varnel_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
