# The page: gtn.js and gtn.wasm beside index.html and its script, in one folder any web server serves.
set(GTN_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")
set(GTN_PAGE_FILES index.html page.js)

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
