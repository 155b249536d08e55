# Gives a Windows program the program's icon, version resource and manifest (resources/windows).
function(tarsel_add_windows_resource target)
    set(TARSEL_ICON ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/windows/tarsel.ico)
    cmake_path(NORMAL_PATH TARSEL_ICON)
    set(TARSEL_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/tarsel.manifest)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/windows/tarsel.manifest.in
        ${TARSEL_MANIFEST} @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/windows/tarsel.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/tarsel.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tarsel.rc)
endfunction()
