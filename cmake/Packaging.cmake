# Installation and packages. On Linux: the program, a desktop entry, AppStream metainfo, hicolor icons rendered
# from the one SVG logo, a man page and the Debian documentation files; `cpack -G DEB` makes the .deb from a
# release build. Other platforms add their own generator settings here, before include(CPack).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME tamsel)
set(CPACK_PACKAGE_VENDOR "Grupo de Investigación Tamsel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Encuestas de satisfacción por la técnica de Iadov")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
    set(TAMSEL_HOMEPAGE_URL "https://github.com/tamsel/tamsel" CACHE STRING "Home page named by the package")
    set(TAMSEL_SCREENSHOT_URL
        "https://raw.githubusercontent.com/tamsel/tamsel/main/packaging/screenshots/project-screen.png"
        CACHE STRING "Published copy of packaging/screenshots/project-screen.png, for software centres")
    set(TAMSEL_MAINTAINER "Grupo de Investigación Tamsel <tamsel@example.org>"
        CACHE STRING "Maintainer of the Debian package: name <address>")
    # The date of this release, for the metainfo and the changelog (keep both forms in step).
    set(TAMSEL_RELEASE_DATE "2026-12-16")
    set(TAMSEL_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

    find_program(RSVG_CONVERT rsvg-convert REQUIRED) # librsvg2-bin: draws the icons from the SVG at build time
    find_program(GZIP gzip REQUIRED)

    set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
    set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
    configure_file(${packaging_source}/tamsel.desktop.in ${packaging_out}/${TAMSEL_APP_ID}.desktop @ONLY)
    configure_file(${packaging_source}/tamsel.metainfo.xml.in ${packaging_out}/${TAMSEL_APP_ID}.metainfo.xml @ONLY)
    configure_file(${packaging_source}/tamsel.1.in ${packaging_out}/tamsel.1 @ONLY)
    configure_file(${packaging_source}/changelog.in ${packaging_out}/changelog @ONLY)

    set(logo ${PROJECT_SOURCE_DIR}/assets/images/logo.svg)
    set(generated)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png ${packaging_out}/icons/${size}x${size}/${TAMSEL_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${logo}
            DEPENDS ${logo} VERBATIM)
        list(APPEND generated ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    # Debian wants manuals and changelogs compressed, reproducibly (-n: no name or time stamp inside).
    foreach(text tamsel.1 changelog)
        add_custom_command(OUTPUT ${packaging_out}/${text}.gz
            COMMAND ${GZIP} -9nfk ${packaging_out}/${text}
            DEPENDS ${packaging_out}/${text} VERBATIM)
        list(APPEND generated ${packaging_out}/${text}.gz)
    endforeach()
    add_custom_target(tamsel_desktop_files ALL DEPENDS ${generated})

    install(FILES ${logo} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TAMSEL_APP_ID}.svg)
    install(FILES ${packaging_out}/${TAMSEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging_out}/${TAMSEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${packaging_out}/tamsel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${packaging_out}/changelog.gz ${packaging_source}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tamsel)

    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAMSEL_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAMSEL_HOMEPAGE_URL}")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Not found by shlibdeps: Qt's own Spanish texts and the platform plugin that opens the window.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, qt6-qpa-plugins")
    # Nor the Excel library, which the program loads when it first writes a workbook.
    if(XLSXWRITER_SOVERSION)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libxlsxwriter${XLSXWRITER_SOVERSION}")
    endif()
    # Nor ReadStat, loaded when the first SPSS file is written.
    if(READSTAT_SOVERSION)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libreadstat${READSTAT_SOVERSION}")
    endif()
    # Nor minizip, loaded when the first Word document is written.
    if(MINIZIP_SOVERSION)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libminizip${MINIZIP_SOVERSION}")
    endif()
    # Opening links, mail and folders; https for published response sheets.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
    # CPack puts the summary above as the synopsis line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tamsel lleva proyectos de encuestas de satisfacción: cada proyecto tiene
cinco preguntas y una encuesta por persona encuestada. Las tres preguntas
cerradas dan, por el cuadro lógico de Iadov, el índice de satisfacción
individual (ISI) de cada encuesta, y todas las encuestas de un proyecto dan
su índice de satisfacción grupal (ISG).
.
Las encuestas se escriben a mano o se importan de una hoja de respuestas de
Google Forms publicada como CSV. Los resultados se exportan en CSV o en un
informe PDF.")
endif()

# The Windows installer and zip (scripts/windows-build packs them with cpack).
if(WIN32)
    include(${PROJECT_SOURCE_DIR}/cmake/PackagingWindows.cmake)
endif()

include(CPack)
