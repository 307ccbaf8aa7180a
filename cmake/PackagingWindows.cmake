# The Windows packages: an NSIS installer (Spanish, Start-menu entry, uninstaller, installed per user without
# administrator rights) and a portable zip, both named with the version. Included before include(CPack).
if(WIN32)
    # What tamsel.exe needs beside it (Qt's DLLs and plugins, translations, the compiler's runtime): filled by
    # scripts/windows-build (MinGW) or by windeployqt (MSVC) before packing.
    set(TAMSEL_DEPLOY_DIR "${PROJECT_BINARY_DIR}/deploy" CACHE PATH "Files deployed beside tamsel.exe")
    install(TARGETS tamsel RUNTIME DESTINATION .)
    install(DIRECTORY "${TAMSEL_DEPLOY_DIR}/" DESTINATION .)
    if(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        include(InstallRequiredSystemLibraries)
    endif()

    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_PACKAGE_NAME Tamsel)
    set(CPACK_PACKAGE_VENDOR Tamsel)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Índice de satisfacción por la técnica de Iadov")
    set(CPACK_PACKAGE_FILE_NAME "Tamsel-${PROJECT_VERSION}-win64")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Tamsel)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tamsel)
    set(CPACK_PACKAGE_EXECUTABLES tamsel Tamsel)
    set(CPACK_STRIP_FILES ON)

    set(CPACK_NSIS_PACKAGE_NAME Tamsel)
    set(CPACK_NSIS_DISPLAY_NAME Tamsel)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME tamsel.exe)
    set(CPACK_NSIS_MUI_ICON ${TAMSEL_ICO})
    set(CPACK_NSIS_MUI_UNIICON ${TAMSEL_ICO})
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN tamsel.exe)
    set(CPACK_NSIS_UNINSTALL_NAME Desinstalar)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
    # Per user: under the user's own programs folder, which needs no administrator.
    set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")

    # CMake's own installer template, made Spanish and per user; CPack takes it from the module path.
    set(template "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in")
    if(NOT EXISTS "${template}")
        set(template "${CMAKE_ROOT}/Modules/NSIS.template.in")
    endif()
    file(READ "${template}" nsis)
    function(tamsel_nsis_replace from to)
        string(FIND "${nsis}" "${from}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "The NSIS template of this CMake lacks \"${from}\": cmake/PackagingWindows.cmake "
                                "needs updating.")
        endif()
        string(REPLACE "${from}" "${to}" replaced "${nsis}")
        set(nsis "${replaced}" PARENT_SCOPE)
    endfunction()
    tamsel_nsis_replace("RequestExecutionLevel admin" "RequestExecutionLevel user")
    # Shortcuts, the uninstall entry (SHCTX) and the install folder belong to the current user, even an
    # administrator.
    tamsel_nsis_replace("SetShellVarContext all" "SetShellVarContext current")
    tamsel_nsis_replace("StrCpy $INSTDIR \"$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\""
                        "StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"")
    tamsel_nsis_replace("Uninstall.lnk" "Desinstalar Tamsel.lnk")
    # Spanish only: the pages' texts come from the installer's Spanish catalogue.
    string(REGEX REPLACE "[ \t]*!insertmacro MUI_LANGUAGE \"[A-Za-z]+\"[^\n]*\n" "" nsis "${nsis}")
    string(REGEX REPLACE "(;Reserve Files)" "!insertmacro MUI_LANGUAGE \"Spanish\"\n\n;--------------------------------\n\\1"
           nsis "${nsis}")
    tamsel_nsis_replace("@CPACK_NSIS_LICENSE_PAGE@" "")
    # A 64-bit installer for a 64-bit program: it also runs where only 64-bit programs can (Wine without WoW64).
    tamsel_nsis_replace("!include \"MUI.nsh\"" "Target amd64-unicode\n  !include \"MUI.nsh\"")
    file(WRITE "${PROJECT_BINARY_DIR}/nsis/NSIS.template.in" "${nsis}")
    list(PREPEND CMAKE_MODULE_PATH "${PROJECT_BINARY_DIR}/nsis")
endif()
