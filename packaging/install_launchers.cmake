# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs at install time, with CMAKE_INSTALL_PREFIX as given then: installs the krimpo command
# (to games/ under /usr, as Debian keeps games there, else to bin/) and the menu entry, whose
# Path= must name the installed data folder.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(command_dir games)
else()
  set(command_dir bin)
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${command_dir}" TYPE PROGRAM
     FILES "${KRIMPO_COMMAND}")

set(KRIMPO_INSTALLED_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${KRIMPO_DATA_DIR}")
file(READ "${KRIMPO_DESKTOP_TEMPLATE}" entry)
string(CONFIGURE "${entry}" entry @ONLY)
set(entry_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/org.krimpo.Krimpo.desktop")
message(STATUS "Installing: ${entry_file}")
file(WRITE "${entry_file}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/org.krimpo.Krimpo.desktop")
