# The service worker's cache name (cmake/site_cache.cmake) for sites that differ in one way each
# from a first one: the same files in another folder must name the cache alike, so that two
# builds of one commit make the same worker; any change to the files must name another cache, so
# that two builds never share one.
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P site_cache_name_test.cmake
set(template ${SOURCE_DIR}/screen/web/page/service_worker.js.in)
file(REMOVE_RECURSE ${WORK_DIR})

# Writes a site of two files, a.js and b.wasm, with the contents given, in a folder of its own,
# and sets `out` to the cache name of the worker made for `files`.
function(cache_name_of out folder a_contents b_contents files)
    set(site ${WORK_DIR}/${folder})
    file(WRITE ${site}/a.js "${a_contents}")
    file(WRITE ${site}/b.wasm "${b_contents}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${site} -DSITE_FILES=${files}
            -DTEMPLATE=${template} -DOUTPUT=${site}/service_worker.js
            -P ${SOURCE_DIR}/cmake/site_cache.cmake
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the worker for ${folder} was not written")
    endif()
    file(STRINGS ${site}/service_worker.js line REGEX "^const cache_name = ")
    if(NOT line MATCHES "^const cache_name = \"(dessin-[0-9a-f]+)\"")
        message(FATAL_ERROR "no cache name in the worker for ${folder}: ${line}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

cache_name_of(first first "main()" "wasm" "a.js,b.wasm")

# folder, a.js, b.wasm, files kept, whether the name must be the first's
set(cases
    "elsewhere|main()|wasm|a.js,b.wasm|same"
    "one_byte|main(|wasm|a.js,b.wasm|other"
    "other_file|main()|wasn|a.js,b.wasm|other"
    "swapped|wasm|main()|a.js,b.wasm|other"
    "one_file_less|main()|wasm|a.js|other")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 folder)
    list(GET case 1 a_contents)
    list(GET case 2 b_contents)
    list(GET case 3 files)
    list(GET case 4 expected)
    cache_name_of(name ${folder} "${a_contents}" "${b_contents}" "${files}")
    if((expected STREQUAL "same") AND NOT (name STREQUAL first))
        message(SEND_ERROR "${folder}: ${name}, not the first site's ${first}")
    elseif((expected STREQUAL "other") AND (name STREQUAL first))
        message(SEND_ERROR "${folder}: the first site's cache name ${first}")
    endif()
endforeach()
