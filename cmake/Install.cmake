# What `cmake --install` puts under the prefix: the two programs, and around them what a desktop
# and a distribution expect of a program (launcher entry, themed icon, software-centre metadata,
# manual pages, shell completions, copyright). The programs read nothing else at run time: the
# parsing configuration, the sample messages and every icon they show are Qt resources compiled
# into them, so an installed copy works wherever the source tree is.
#
# Debian wants the documentation folder named after the package, not after the CMake project.
# GNUInstallDirs may have run already (Qt's packages include it), leaving an empty entry that
# means "the default" and a variable holding that default.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR "share/doc/korvis-export" CACHE PATH
        "Documentation root (copyright, changelog)" FORCE)
    unset(CMAKE_INSTALL_DOCDIR)
endif()
include(GNUInstallDirs)

set(KORVIS_APP_ID "io.korvis.Export")
# The software centre's links. Its screenshots are the committed ones of docs/, as each
# release's tree is published under KORVIS_RELEASES_URL/VERSION/.
set(KORVIS_HOMEPAGE_URL "https://korvis.io/export" CACHE STRING "The project's home page")
set(KORVIS_RELEASES_URL "${KORVIS_HOMEPAGE_URL}/releases" CACHE STRING
    "Where each release's tree is served, one folder per version")
set(KORVIS_MAINTAINER "Korvis Export developers <export@korvis.io>" CACHE STRING
    "Who answers for the package and its changelog: a name and an address")
# Strings rather than paths: a relative path given with -D stays relative to the prefix.
set(KORVIS_INSTALL_BASH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
    CACHE STRING "Where bash-completion looks for completions, relative to the prefix")
# zsh's own default; Debian's zsh searches vendor-completions instead, which the package sets.
set(KORVIS_INSTALL_ZSH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/zsh/site-functions"
    CACHE STRING "Where zsh looks for completion functions, relative to the prefix")
# The sizes that desktops and software centres pick from; 512 for high-density screens.
set(KORVIS_ICON_SIZES 16 22 24 32 48 64 128 256 512)

set(korvis_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(korvis_generated "${PROJECT_BINARY_DIR}/packaging")
# The window compiles the same drawing in as its own icon: one drawing for every place.
set(korvis_icon_svg "${PROJECT_SOURCE_DIR}/resources/korvis-export.svg")

install(TARGETS korvis-export korvis-export-cli
    BUNDLE DESTINATION .
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Documents that carry the version and the release date.
set(korvis_manual_pages korvis-export.1 korvis-export-cli.1)
set(korvis_compressed)
foreach(page IN LISTS korvis_manual_pages)
    configure_file("${korvis_packaging}/man/${page}.in" "${korvis_generated}/man/${page}" @ONLY)
    list(APPEND korvis_compressed "${korvis_generated}/man/${page}")
endforeach()
configure_file("${korvis_packaging}/${KORVIS_APP_ID}.metainfo.xml.in"
    "${korvis_generated}/${KORVIS_APP_ID}.metainfo.xml" @ONLY)

# Debian's changelog dates are RFC 2822; the release date is spelled out once, in ISO form.
if(NOT APPLE)
    execute_process(COMMAND date -u -R -d "${KORVIS_RELEASE_DATE} 12:00"
        OUTPUT_VARIABLE KORVIS_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE date_status)
    if(NOT date_status EQUAL 0)
        message(FATAL_ERROR "KORVIS_RELEASE_DATE ${KORVIS_RELEASE_DATE} is not a date")
    endif()
    configure_file("${korvis_packaging}/debian/changelog.in" "${korvis_generated}/doc/changelog"
        @ONLY)
    list(APPEND korvis_compressed "${korvis_generated}/doc/changelog")
endif()

# Compressed without a name or a time stamp, so that two builds of one version give the same
# bytes; Debian wants manual pages and changelogs compressed.
find_program(KORVIS_GZIP gzip REQUIRED)
set(korvis_install_data)
foreach(file IN LISTS korvis_compressed)
    add_custom_command(OUTPUT "${file}.gz"
        COMMAND "${KORVIS_GZIP}" -9 -n -k -f "${file}"
        DEPENDS "${file}"
        COMMENT "Compressing ${file}"
        VERBATIM)
    list(APPEND korvis_install_data "${file}.gz")
endforeach()

# The icon theme's bitmap sizes, rendered from the drawing at build time rather than committed:
# they cannot drift from it, and nothing binary needs reviewing when it changes.
if(NOT APPLE)
    find_program(KORVIS_RSVG_CONVERT rsvg-convert)
    if(NOT KORVIS_RSVG_CONVERT)
        message(FATAL_ERROR "rsvg-convert renders the icon's sizes: run scripts/install-deps "
                            "(every make target runs it first).")
    endif()
    foreach(size IN LISTS KORVIS_ICON_SIZES)
        set(png "${korvis_generated}/icons/${size}x${size}/${KORVIS_APP_ID}.png")
        add_custom_command(OUTPUT "${png}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${korvis_generated}/icons/${size}x${size}"
            COMMAND "${KORVIS_RSVG_CONVERT}" --width ${size} --height ${size} --format png
                    --output "${png}" "${korvis_icon_svg}"
            DEPENDS "${korvis_icon_svg}"
            VERBATIM)
        list(APPEND korvis_install_data "${png}")
        install(FILES "${png}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
    endforeach()
endif()

# Built with everything else, and by itself for the package, which needs only the programs and
# these files (see the Makefile's package target).
add_custom_target(korvis_install_data ALL DEPENDS ${korvis_install_data})
add_custom_target(korvis_installable)
add_dependencies(korvis_installable korvis-export korvis-export-cli korvis_install_data)

foreach(page IN LISTS korvis_manual_pages)
    install(FILES "${korvis_generated}/man/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
install(FILES "${korvis_packaging}/completions/korvis-export-cli.bash"
    DESTINATION "${KORVIS_INSTALL_BASH_COMPLETIONDIR}" RENAME korvis-export-cli)
install(FILES "${korvis_packaging}/completions/korvis-export.bash"
    DESTINATION "${KORVIS_INSTALL_BASH_COMPLETIONDIR}" RENAME korvis-export)
install(FILES "${korvis_packaging}/completions/_korvis-export-cli"
              "${korvis_packaging}/completions/_korvis-export"
    DESTINATION "${KORVIS_INSTALL_ZSH_COMPLETIONDIR}")
install(FILES "${korvis_packaging}/debian/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

if(NOT APPLE)
    install(FILES "${korvis_packaging}/${KORVIS_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${korvis_generated}/${KORVIS_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    install(FILES "${korvis_icon_svg}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${KORVIS_APP_ID}.svg")
    install(FILES "${korvis_generated}/doc/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
