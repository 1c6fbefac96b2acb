# SPDX-License-Identifier: ISC
# Read by cpack once per package it makes: what differs between the Debian
# package and the tarball.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # varnel-<version>-linux-<arch>/ holds bin/, lib/, share/ and the INSTALL
  # note on top.
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_VARNEL_TARBALL_FILES};.")
endif()
