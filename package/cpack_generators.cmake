# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack for each package it makes: the RPM puts the program in /usr/bin, as Fedora and
# openSUSE keep games; the install step reads the folder from the environment.
if(CPACK_GENERATOR STREQUAL "RPM")
    set(ENV{GTN_PROGRAM_DIR} bin)
else()
    unset(ENV{GTN_PROGRAM_DIR})
endif()
