# The page backend, for a build with Emscripten: the game as WebAssembly on a worker thread of
# the page (threads need a cross-origin-isolated page), and the page around it. The site, a
# static folder, is made in <build>/site.

target_sources(dessin_screen PRIVATE
    screen/web/web_page.cpp
    screen/web/web_keys.cpp)
# Every object of the program shares the page's memory between threads.
target_compile_options(dessin_screen_model PUBLIC -pthread)

set(dessin_site_dir ${CMAKE_BINARY_DIR}/site)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${dessin_site_dir})

set(dessin_web_exports _main _web_pass _web_pixels _web_set_picture_size _web_take_beeps _web_key
    _web_wait_for_keys_handled _web_keys_handled _web_key_look_word _web_watch_key_looks
    _web_unwatch_key_looks _web_set_hidden _web_ask_picture_copy _web_picture_copy _web_picture_copy_text
    _web_pass_shown _web_key_trace_start _web_key_trace_text)
list(JOIN dessin_web_exports "," dessin_web_exports)
# main runs on a worker, so that its drawing loop may spin; exit() there ends the page's
# runtime, which tells the page. The memory has a fixed size: grown under threads, it would
# leave the page's views of it stale, and the game needs a few megabytes only.
target_link_options(dessin_screen INTERFACE
    -pthread
    -sPROXY_TO_PTHREAD
    -sPTHREAD_POOL_SIZE=1
    -sEXIT_RUNTIME
    -sENVIRONMENT=web,worker
    -sINITIAL_MEMORY=67108864
    -sEXPORTED_FUNCTIONS=${dessin_web_exports}
    -sEXPORTED_RUNTIME_METHODS=ccall,HEAPU8)

set(dessin_page_files index.html page.css page.js manifest.webmanifest)
set(dessin_page_outputs)
foreach(file IN LISTS dessin_page_files)
    add_custom_command(
        OUTPUT ${dessin_site_dir}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/screen/web/page/${file}
            ${dessin_site_dir}/${file}
        DEPENDS ${CMAKE_SOURCE_DIR}/screen/web/page/${file})
    list(APPEND dessin_page_outputs ${dessin_site_dir}/${file})
endforeach()

# The icons the manifest names, drawn by the icon generator of a native build: one for any use,
# one with the margin a maskable icon needs.
dessin_generator(make_icon dessin_make_icon)
set(dessin_web_icons ${DESSIN_GENERATED}/web_icons)
add_custom_command(
    OUTPUT ${dessin_site_dir}/icon-192.png ${dessin_site_dir}/icon-512-maskable.png
    COMMAND ${dessin_make_icon} ${dessin_web_icons}/any 192
    COMMAND ${dessin_make_icon} --maskable ${dessin_web_icons}/maskable 512
    COMMAND ${CMAKE_COMMAND} -E copy ${dessin_web_icons}/any/192x192/apps/dessin.png
        ${dessin_site_dir}/icon-192.png
    COMMAND ${CMAKE_COMMAND} -E copy ${dessin_web_icons}/maskable/512x512/apps/dessin.png
        ${dessin_site_dir}/icon-512-maskable.png
    DEPENDS ${dessin_make_icon}
    COMMENT "Drawing the page's icons")
list(APPEND dessin_page_outputs ${dessin_site_dir}/icon-192.png
    ${dessin_site_dir}/icon-512-maskable.png)
add_custom_target(dessin_page ALL DEPENDS ${dessin_page_outputs})

# The service worker, last: it lists every other file of the site and names its cache after
# their contents (see site_cache.cmake).
set(dessin_site_files index.html page.css page.js manifest.webmanifest icon-192.png
    icon-512-maskable.png dessin.js dessin.wasm dessin.worker.js)
list(JOIN dessin_site_files "," dessin_site_file_list)
set(dessin_service_worker ${dessin_site_dir}/service_worker.js)
add_custom_command(
    OUTPUT ${dessin_service_worker}
    COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${dessin_site_dir} -DSITE_FILES=${dessin_site_file_list}
        -DTEMPLATE=${CMAKE_SOURCE_DIR}/screen/web/page/service_worker.js.in
        -DOUTPUT=${dessin_service_worker} -P ${CMAKE_SOURCE_DIR}/cmake/site_cache.cmake
    DEPENDS ${dessin_page_outputs} dessin ${CMAKE_SOURCE_DIR}/cmake/site_cache.cmake
        ${CMAKE_SOURCE_DIR}/screen/web/page/service_worker.js.in
    COMMENT "Writing the service worker"
    VERBATIM)
add_custom_target(dessin_service_worker ALL DEPENDS ${dessin_service_worker})
