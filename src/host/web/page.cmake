# The page: gtn.js and gtn.wasm beside index.html and its script, in one folder any web server serves.
set(GTN_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")
set(GTN_PAGE_FILES index.html page.js)

set_target_properties(gtn PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GTN_PAGE_DIR} SUFFIX ".js")
target_link_options(gtn PRIVATE
    # The program busy-waits and blocks in ReadKey and Delay; Asyncify lets
    # those waits hand the browser its turn and come back where they were.
    -sASYNCIFY=1
    -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=_main,_gtn_audio_start,_gtn_audio_render
    -sEXPORTED_RUNTIME_METHODS=HEAPF32
    -sINCOMING_MODULE_JS_API=arguments,print,printErr,canvas,preRun,onAbort
)
# Copied when configuring, and again whenever one of them changes.
foreach(file ${GTN_PAGE_FILES})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${file} ${GTN_PAGE_DIR}/${file} COPYONLY)
endforeach()
