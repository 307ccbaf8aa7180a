# The Windows executable's icon (an .ico made from the logo at build time) and its version information.
set(TAMSEL_LOGO_PNG ${PROJECT_SOURCE_DIR}/assets/images/logo_icon.png)
set(TAMSEL_ICO ${PROJECT_BINARY_DIR}/tamsel.ico)

# ImageMagick 7 is "magick"; version 6 (Debian's) is "convert", a name that on Windows belongs to a disk tool.
if(CMAKE_HOST_WIN32)
    find_program(TAMSEL_MAGICK NAMES magick)
else()
    find_program(TAMSEL_MAGICK NAMES convert magick)
endif()
if(NOT TAMSEL_MAGICK)
    message(FATAL_ERROR "ImageMagick (magick or convert) is needed to make the program's .ico from the logo.")
endif()

add_custom_command(OUTPUT ${TAMSEL_ICO}
    COMMAND ${TAMSEL_MAGICK} ${TAMSEL_LOGO_PNG} -background none -define icon:auto-resize=256,64,48,32,24,16
            ${TAMSEL_ICO}
    DEPENDS ${TAMSEL_LOGO_PNG} VERBATIM
    COMMENT "Program icon from the logo")
add_custom_target(tamsel_ico DEPENDS ${TAMSEL_ICO})

# Gives the target the icon and the version information.
function(tamsel_add_windows_resources target)
    # The authors, one line each in the build settings, as one line for the version information.
    string(REPLACE ";" ", " TAMSEL_AUTHORS_RC "${TAMSEL_AUTHORS}")
    string(REPLACE "\"" "\"\"" TAMSEL_AUTHORS_RC "${TAMSEL_AUTHORS_RC}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/tamsel.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TAMSEL_ICO})
    target_sources(${target} PRIVATE ${rc})
    add_dependencies(${target} tamsel_ico)
endfunction()
