# Writes the page's service worker from its template, with the files of the site it keeps and
# the name of the cache it keeps them in. The name is made from the files' names and contents
# (and the template's): two builds that differ in any byte never share a cache, and builds of
# the same files, in any folder and on any day, name it alike.
#   cmake -DSITE_DIR=<site> -DSITE_FILES=<a,b,...> -DTEMPLATE=<service_worker.js.in>
#         -DOUTPUT=<service_worker.js> -P site_cache.cmake
foreach(variable SITE_DIR SITE_FILES TEMPLATE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "site_cache.cmake needs -D${variable}=...")
    endif()
endforeach()

string(REPLACE "," ";" SITE_FILES "${SITE_FILES}")
file(SHA256 ${TEMPLATE} digests)
set(file_list "")
foreach(file IN LISTS SITE_FILES)
    if(NOT EXISTS ${SITE_DIR}/${file})
        message(FATAL_ERROR "the site has no ${file}")
    endif()
    file(SHA256 ${SITE_DIR}/${file} digest)
    string(APPEND digests " ${file} ${digest}")
    string(APPEND file_list "\n    \"${file}\",")
endforeach()
string(SHA256 site_digest "${digests}")
string(SUBSTRING ${site_digest} 0 16 site_digest)
set(DESSIN_CACHE_NAME "dessin-${site_digest}")
set(DESSIN_SITE_FILES "${file_list}\n")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
