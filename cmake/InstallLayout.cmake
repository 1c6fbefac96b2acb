# SPDX-License-Identifier: ISC
# Where `cmake --install` puts each part. By default the current user's
# folders, which hosts scan without any set-up: ~/.vst, ~/.vst3, ~/.lv2, ~/.clap, and
# ~/.local/bin and ~/.local/share for the tool, its manual and its completion.
# With -DVARNEL_SYSTEM_INSTALL=ON the system folders under
# CMAKE_INSTALL_PREFIX (/usr unless given): lib/vst, lib/vst3, lib/lv2, lib/clap, bin
# and share, the layout of the Debian package. Each folder can be set on its
# own with its VARNEL_*_INSTALL_DIR variable.
option(VARNEL_SYSTEM_INSTALL
       "Install into the system folders (lib/vst, lib/lv2, lib/clap, bin, share under CMAKE_INSTALL_PREFIX)"
       OFF)

if(VARNEL_SYSTEM_INSTALL)
  set(varnel_default_prefix /usr)
  set(varnel_default_VST lib/vst)
  set(varnel_default_LV2 lib/lv2)
  set(varnel_default_CLAP lib/clap)
  set(varnel_default_VST3 lib/vst3)
  set(varnel_default_BIN bin)
  set(varnel_default_DATA share)
else()
  set(varnel_default_prefix /usr/local)
  set(varnel_default_VST "$ENV{HOME}/.vst")
  set(varnel_default_LV2 "$ENV{HOME}/.lv2")
  set(varnel_default_CLAP "$ENV{HOME}/.clap")
  set(varnel_default_VST3 "$ENV{HOME}/.vst3")
  set(varnel_default_BIN "$ENV{HOME}/.local/bin")
  set(varnel_default_DATA "$ENV{HOME}/.local/share")
endif()

# Sets a cache path to the layout's default unless the user chose it: a value
# equal to the default of the previous configuration follows a switch of
# VARNEL_SYSTEM_INSTALL; any other value stays.
function(varnel_layout_path variable default description)
  if(NOT DEFINED CACHE{${variable}} OR "${${variable}}" STREQUAL "${_varnel_layout_default_${variable}}")
    set(${variable} "${default}" CACHE PATH "${description}" FORCE)
  endif()
  set(_varnel_layout_default_${variable} "${default}" CACHE INTERNAL "")
endfunction()

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(_varnel_layout_default_CMAKE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL "")
endif()
varnel_layout_path(CMAKE_INSTALL_PREFIX "${varnel_default_prefix}" "Install path prefix")
varnel_layout_path(VARNEL_VST_INSTALL_DIR "${varnel_default_VST}" "Where `cmake --install` puts varnel.so")
varnel_layout_path(VARNEL_LV2_INSTALL_DIR "${varnel_default_LV2}"
                   "Where `cmake --install` puts the varnel.lv2 bundle")
varnel_layout_path(VARNEL_CLAP_INSTALL_DIR "${varnel_default_CLAP}" "Where `cmake --install` puts varnel.clap")
varnel_layout_path(VARNEL_VST3_INSTALL_DIR "${varnel_default_VST3}"
                   "Where `cmake --install` puts the Varnel.vst3 bundle")
varnel_layout_path(VARNEL_BIN_INSTALL_DIR "${varnel_default_BIN}" "Where `cmake --install` puts the varnel tool")
varnel_layout_path(VARNEL_DATA_INSTALL_DIR "${varnel_default_DATA}"
                   "Where `cmake --install` puts the manual page, completion and documents (man/, doc/, ...)")
