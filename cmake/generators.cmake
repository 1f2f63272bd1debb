# A generator that runs on the build machine while the game is built (make_font, make_icon).
# A native build makes it from tools/<name>.cpp; a build for another system cannot run what it
# builds, and takes the one of a native build, named by DESSIN_<NAME> (DESSIN_MAKE_FONT).
# Sets <variable> to the command to run.
function(dessin_generator name variable)
    string(TOUPPER "DESSIN_${name}" option)
    if(CMAKE_CROSSCOMPILING)
        set(${option} "" CACHE FILEPATH "The ${name} of a native build")
        if(NOT EXISTS "${${option}}")
            message(FATAL_ERROR "A build for another system needs -D${option}=<native ${name}>")
        endif()
        set(${variable} ${${option}} PARENT_SCOPE)
    else()
        add_executable(${name} ${CMAKE_SOURCE_DIR}/tools/${name}.cpp)
        set(${variable} ${name} PARENT_SCOPE)
    endif()
endfunction()
