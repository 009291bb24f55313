# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the desktop entry with the program's full path in Exec, so the menu starts it from
# whatever prefix it was installed into, on the PATH or not.
set(exec "${CMAKE_INSTALL_PREFIX}/${gtn_program_dir}/gtn")
string(REGEX REPLACE "/+" "/" exec "${exec}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
    # The desktop entry's rules: an argument with reserved characters is quoted, with ", `, $
    # and \ escaped inside the quotes; % is doubled; and the value's own \ are doubled again.
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
    string(REPLACE "%" "%%" exec "${exec}")
    set(exec "\"${exec}\"")
    string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
set(GTN_EXEC "${exec}")
set(entry "${gtn_package_dir}/glimp-torva-nesk.desktop")
configure_file("${gtn_source_dir}/glimp-torva-nesk.desktop.in" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${gtn_datadir}/applications")
