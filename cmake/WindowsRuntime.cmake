# What the Windows build of the program needs beside it, taken from the Qt it was built with
# (tools/build-windows.sh): Qt's libraries, the Windows platform plugin, the style and image
# plugins, Qt's own French texts, mingw-w64's C++ run-time, a qt.conf that points Qt there and
# the command file of scheduled tasks.
# The build folder's bin gets them (with the offscreen plugin and QtTest for the tests), and
# the target windows_zip packs the portable folder, without any settings file.
set(TARSEL_QT_PREFIX ${QT6_INSTALL_PREFIX})
set(TARSEL_WINDOWS_RUNTIME
    ${TARSEL_QT_PREFIX}/bin/Qt6Core.dll
    ${TARSEL_QT_PREFIX}/bin/Qt6Gui.dll
    ${TARSEL_QT_PREFIX}/bin/Qt6Widgets.dll)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    cmake_path(NORMAL_PATH found)
    if(NOT EXISTS ${found})
        message(FATAL_ERROR "mingw-w64's ${dll} is not installed")
    endif()
    list(APPEND TARSEL_WINDOWS_RUNTIME ${found})
endforeach()
set(TARSEL_WINDOWS_PLUGINS
    platforms/qwindows.dll
    styles/qwindowsvistastyle.dll
    imageformats/qico.dll)
# Qt's French texts come from Debian's qt6-translations-l10n, the same files for every system.
find_file(TARSEL_QT_FRENCH qtbase_fr.qm PATHS /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Copies the program's run-time into folder; with tests, what the tests need too.
function(tarsel_copy_windows_runtime folder tests)
    set(dlls ${TARSEL_WINDOWS_RUNTIME})
    set(plugins ${TARSEL_WINDOWS_PLUGINS})
    if(tests)
        list(APPEND dlls ${TARSEL_QT_PREFIX}/bin/Qt6Test.dll)
        list(APPEND plugins platforms/qoffscreen.dll)
    endif()
    file(COPY ${dlls} DESTINATION ${folder})
    foreach(plugin ${plugins})
        cmake_path(GET plugin PARENT_PATH kind)
        file(COPY ${TARSEL_QT_PREFIX}/plugins/${plugin} DESTINATION ${folder}/${kind})
    endforeach()
    file(COPY ${TARSEL_QT_FRENCH} DESTINATION ${folder}/translations)
    # What a scheduled task starts: the program with its report kept in a file.
    file(COPY ${PROJECT_SOURCE_DIR}/resources/windows/tarsel-planifie.cmd DESTINATION ${folder})
    file(WRITE ${folder}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
endfunction()

tarsel_copy_windows_runtime(${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ON)

set(TARSEL_WINDOWS_PACKAGE tarsel-${PROJECT_VERSION}-windows-x64)
set(TARSEL_WINDOWS_STAGE ${CMAKE_BINARY_DIR}/package/${TARSEL_WINDOWS_PACKAGE})
tarsel_copy_windows_runtime(${TARSEL_WINDOWS_STAGE} OFF)
# The shipped libraries lose their debugging sections (mingw-w64's C++ run-time goes from 23 MB
# to 2 MB); stripping a stripped file changes nothing.
file(GLOB_RECURSE TARSEL_WINDOWS_STAGED_DLLS ${TARSEL_WINDOWS_STAGE}/*.dll)
add_custom_target(windows_zip
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarsel> ${TARSEL_WINDOWS_STAGE}/tarsel.exe
    COMMAND ${CMAKE_STRIP} ${TARSEL_WINDOWS_STAGE}/tarsel.exe
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${TARSEL_WINDOWS_STAGED_DLLS}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${TARSEL_WINDOWS_PACKAGE}.zip
    COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${TARSEL_WINDOWS_PACKAGE}.zip
        --format=zip ${TARSEL_WINDOWS_PACKAGE}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
    DEPENDS tarsel
    COMMENT "Packing ${TARSEL_WINDOWS_PACKAGE}.zip"
    VERBATIM)

# The installer (NSIS's makensis, from Debian's nsis): the same folder as the zip.
find_program(TARSEL_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
if(TARSEL_MAKENSIS)
    set(TARSEL_INSTALLER ${CMAKE_BINARY_DIR}/tarsel-${PROJECT_VERSION}-windows-x64-setup.exe)
    set(TARSEL_ICON ${PROJECT_SOURCE_DIR}/resources/windows/tarsel.ico)
    # The uninstaller removes these files by name, then the folders they leave empty.
    file(GLOB_RECURSE installed RELATIVE ${TARSEL_WINDOWS_STAGE} ${TARSEL_WINDOWS_STAGE}/*)
    list(APPEND installed tarsel.exe)
    list(REMOVE_DUPLICATES installed)
    list(SORT installed)
    set(TARSEL_UNINSTALL_FILES)
    set(folders)
    foreach(file ${installed})
        string(REPLACE "/" "\\" windows ${file})
        string(APPEND TARSEL_UNINSTALL_FILES "    Delete \"$INSTDIR\\${windows}\"\n")
        cmake_path(GET file PARENT_PATH folder)
        if(folder)
            list(APPEND folders ${folder})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(folder ${folders})
        string(REPLACE "/" "\\" windows ${folder})
        string(APPEND TARSEL_UNINSTALL_FILES "    RMDir \"$INSTDIR\\${windows}\"\n")
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/tarsel.nsi.in
        ${CMAKE_BINARY_DIR}/tarsel.nsi @ONLY)
    add_custom_target(windows_installer
        COMMAND ${TARSEL_MAKENSIS} -V2 ${CMAKE_BINARY_DIR}/tarsel.nsi
        DEPENDS windows_zip
        COMMENT "Making tarsel-${PROJECT_VERSION}-windows-x64-setup.exe"
        VERBATIM)
endif()
