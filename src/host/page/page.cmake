# SPDX-License-Identifier: GPL-3.0-or-later
# The page: gtn.js and gtn.wasm beside index.html and its script, in one folder any web server serves.
set(GTN_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")
set(GTN_PAGE_FILES index.html page.js touch.js offline.js manifest.webmanifest)

set(GTN_PAGE_LINK
    # The program busy-waits and blocks in ReadKey and Delay; Asyncify lets
    # those waits hand the browser its turn and come back where they were.
    -sASYNCIFY=1
    -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=_main,_gtn_audio_start,_gtn_audio_render,_gtn_page_keeps,_gtn_page_key_text
    -sEXPORTED_RUNTIME_METHODS=HEAPF32,stringToUTF8
    -sINCOMING_MODULE_JS_API=arguments,print,printErr,canvas,preRun,onAbort
)
set_target_properties(gtn PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GTN_PAGE_DIR} SUFFIX ".js")
target_link_options(gtn PRIVATE ${GTN_PAGE_LINK})

# A page opened from a file (a school's share in the browser) may not fetch gtn.wasm; this
# copy of the program carries it inside, and the page takes it when its address is a file.
add_executable(gtn_file ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(gtn_file PRIVATE gtn_shell ${GTN_HOSTS})
set_target_properties(gtn_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GTN_PAGE_DIR}
                      OUTPUT_NAME gtn-file SUFFIX ".js")
target_link_options(gtn_file PRIVATE ${GTN_PAGE_LINK} -sSINGLE_FILE=1)
# Copied when configuring, and again whenever one of them changes.
foreach(file ${GTN_PAGE_FILES})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${file} ${GTN_PAGE_DIR}/${file} COPYONLY)
endforeach()
# The journal: its schema, the one the native journal has, written into journal.js; SQLite as
# WebAssembly inside its script, so a page opened from a file has it too; the report's script
# and its chart library, as gtn --report carries them. All from npm at the versions of
# report/package-lock.json.
set(GTN_NPM ${CMAKE_SOURCE_DIR}/report/node_modules)
if(NOT EXISTS ${GTN_NPM}/sql.js/dist/sql-wasm-inline.js)
    message(FATAL_ERROR "sql.js is missing: run `npm ci` in report/ (make web does)")
endif()
file(READ ${CMAKE_SOURCE_DIR}/src/host/journal/schema_v1.sql GTN_SCHEMA_V1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/journal.js ${GTN_PAGE_DIR}/journal.js @ONLY)
foreach(file ${CMAKE_SOURCE_DIR}/report/report.js ${GTN_NPM}/uplot/dist/uPlot.iife.min.js
             ${GTN_NPM}/uplot/dist/uPlot.min.css ${GTN_NPM}/sql.js/dist/sql-wasm-inline.js)
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${GTN_PAGE_DIR}/${name} COPYONLY)
endforeach()
# Their licences go beside them.
configure_file(${GTN_NPM}/uplot/LICENSE ${GTN_PAGE_DIR}/uPlot-LICENSE.txt COPYONLY)
configure_file(${GTN_NPM}/sql.js/LICENSE ${GTN_PAGE_DIR}/sql.js-LICENSE.txt COPYONLY)
