# Debian's hardening of programs built for Linux: stack protector, fortified C library calls,
# read-only relocations bound at start (relro, bindnow) and a position-independent executable.
# The flags come after the user's, so a packager turns them off with TARSEL_HARDENING=OFF.
option(TARSEL_HARDENING "Build with fortify, stack protector, relro, bindnow and PIE" ON)
if(NOT TARSEL_HARDENING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
# Fortified calls need an optimised build; a level already given in the user's flags is kept.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
