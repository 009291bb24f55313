# SPDX-License-Identifier: GPL-3.0-or-later
# Runs first at install time, for the prefix given then: where the program goes, and which of
# the folders the install needs are not there yet, so that `make uninstall` can take away
# exactly what `make install` made.
#
# Debian keeps games in /usr/games; any other prefix (/usr/local, ~/.local, /opt/...) puts the
# program in bin/, where the user's PATH looks. A package build may name the folder in the
# environment's GTN_PROGRAM_DIR.
if(DEFINED ENV{GTN_PROGRAM_DIR})
    set(gtn_program_dir "$ENV{GTN_PROGRAM_DIR}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr/*$")
    set(gtn_program_dir games)
else()
    set(gtn_program_dir bin)
endif()

if("$ENV{DESTDIR}" STREQUAL "")
    # Kept from an install before this one that nothing has uninstalled yet.
    set(made "")
    if(EXISTS "${gtn_made_dirs_file}")
        file(STRINGS "${gtn_made_dirs_file}" made)
    endif()
    # The prefix itself and the folders above it that the install makes.
    set(path "${CMAKE_INSTALL_PREFIX}")
    while(NOT EXISTS "${path}")
        list(APPEND made "${path}")
        get_filename_component(path "${path}" DIRECTORY)
    endwhile()
    foreach(dir ${gtn_program_dir} ${gtn_install_dirs})
        set(path "${CMAKE_INSTALL_PREFIX}")
        string(REPLACE "/" ";" parts "${dir}")
        if(NOT EXISTS "${path}")
            list(APPEND made "${path}")
        endif()
        foreach(part ${parts})
            set(path "${path}/${part}")
            if(NOT EXISTS "${path}")
                list(APPEND made "${path}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES made)
    # Deepest first, as they must be taken away.
    list(SORT made ORDER DESCENDING)
    list(JOIN made "\n" lines)
    file(WRITE "${gtn_made_dirs_file}" "${lines}\n")
endif()
