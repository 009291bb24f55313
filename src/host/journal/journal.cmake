# SPDX-License-Identifier: GPL-3.0-or-later
# The native hosts' journal: its sources, SQLite, and the files it carries inside the program
# (the schema; the report's page and chart library).
set(GTN_EMBEDDED ${CMAKE_BINARY_DIR}/generated/embedded.cpp)
# The chart library comes from npm, at the version report/package-lock.json names.
set(GTN_UPLOT ${CMAKE_SOURCE_DIR}/report/node_modules/uplot/dist)
if(NOT EXISTS ${GTN_UPLOT}/uPlot.iife.min.js)
    message(FATAL_ERROR "uPlot is missing: run `npm ci` in report/ (make build does)")
endif()
set(GTN_EMBEDDED_NAMES SchemaV1 ReportHtml ReportJs UplotJs UplotCss UplotLicense)
set(GTN_EMBEDDED_FILES
    ${CMAKE_SOURCE_DIR}/src/host/journal/schema_v1.sql
    ${CMAKE_SOURCE_DIR}/report/report.html
    ${CMAKE_SOURCE_DIR}/report/report.js
    ${GTN_UPLOT}/uPlot.iife.min.js
    ${GTN_UPLOT}/uPlot.min.css
    ${GTN_UPLOT}/../LICENSE)
# The lists go to the script with | between their items, as ; would split the command.
string(REPLACE ";" "|" names "${GTN_EMBEDDED_NAMES}")
string(REPLACE ";" "|" files "${GTN_EMBEDDED_FILES}")
add_custom_command(
    OUTPUT ${GTN_EMBEDDED}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${GTN_EMBEDDED} -DNAMES=${names} -DFILES=${files}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    VERBATIM
    DEPENDS ${GTN_EMBEDDED_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding the journal's schema and report")
gtn_library(gtn_host_journal host/journal GLOB gtn_host SQLite::SQLite3)
target_sources(gtn_host_journal PRIVATE ${GTN_EMBEDDED})
