# The Debian package quilvant_<version>_<architecture>.deb, made by "ninja package" (cpack) into
# build/package/, beside the installer launcher Lorrent (installer/). tools/check-package makes and
# checks it.
#
# /usr/lib/quilvant/  the program zeb3, its language bundle zeb3_enu/, the FFT library, the movie
#                     plug-in and the web view library: the program's own folder, where it looks
#                     for them
# /usr/bin/zeb3       a link to the program (the program finds its folder through /proc/self/exe)
# /usr/share/dbus-1/services/Quilvant.Application.service  the automation service's activation
# /usr/share/doc/quilvant/  copyright, changelog.gz and the example projects (examples/) with the
#                           photographs' attribution
# /usr/share/man/man1/zeb3.1.gz  the manual page
# /usr/share/applications, mime/packages, icons/hicolor  the desktop entry, the file types, the icon
#
# Depends: from dpkg-shlibdeps, plus what the program opens at run time. No maintainer scripts: the
# menu, mime and bus files are picked up by their own triggers and watchers.
# Included from the top CMakeLists.txt after every target is defined.

set(QUILVANT_PACKAGE_PREFIX /usr)

# The program's folder, besides what app/zeb3, lang/ and plugins/ install there.
install(TARGETS quilvant_fft2d LIBRARY DESTINATION lib/quilvant)

# /usr/bin/zeb3 -> ../lib/quilvant/zeb3
set(packaging ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging}/bin)
file(CREATE_LINK ../lib/quilvant/zeb3 ${packaging}/bin/zeb3 SYMBOLIC)
install(FILES ${packaging}/bin/zeb3 DESTINATION bin)

# The same activation file as "zeb3 -RegServer" writes for one user (app/startup/ServiceRegistration.cpp),
# for every user of the machine.
file(WRITE ${packaging}/Quilvant.Application.service
  "[D-BUS Service]\nName=Quilvant.Application\nExec=\"${QUILVANT_PACKAGE_PREFIX}/lib/quilvant/zeb3\" -Embedding\n")
install(FILES ${packaging}/Quilvant.Application.service DESTINATION share/dbus-1/services)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/doc/quilvant/examples)

# The copyright file, the changelog and the manual page, compressed as Debian wants them (gzip -9n:
# no name or time stamp, so the same text gives the same bytes).
set(debian_files ${PROJECT_SOURCE_DIR}/installer/debian)
install(FILES ${debian_files}/copyright DESTINATION share/doc/quilvant)
foreach(compressed changelog zeb3.1)
  add_custom_command(OUTPUT ${packaging}/${compressed}.gz
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${debian_files}/${compressed} ${packaging}/${compressed}.gz
    DEPENDS ${debian_files}/${compressed} VERBATIM)
endforeach()
add_custom_target(quilvant_package_docs ALL DEPENDS ${packaging}/changelog.gz ${packaging}/zeb3.1.gz)
install(FILES ${packaging}/changelog.gz DESTINATION share/doc/quilvant)
install(FILES ${packaging}/zeb3.1.gz DESTINATION share/man/man1)

# ---- Desktop integration: the desktop entry (share/applications), the shared-mime-info file of the
# project types (share/mime/packages) and the icons (share/icons/hicolor/<size>/...) go here. ----
set(desktop_files ${PROJECT_SOURCE_DIR}/app/zeb3/desktop)
install(FILES ${desktop_files}/quilvant.desktop DESTINATION share/applications)
install(FILES ${desktop_files}/quilvant-mime.xml DESTINATION share/mime/packages RENAME quilvant.xml)
# The program's icon of the language resources (icon 106, 32 x 32).
install(FILES ${PROJECT_SOURCE_DIR}/lang/enu/resources/3/106 DESTINATION share/icons/hicolor/32x32/apps
        RENAME quilvant.png)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE QUILVANT_PACKAGE_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QUILVANT_PACKAGE_ARCHITECTURE)
  set(QUILVANT_PACKAGE_ARCHITECTURE amd64)
endif()
set(QUILVANT_PACKAGE_FILE quilvant_${PROJECT_VERSION}_${QUILVANT_PACKAGE_ARCHITECTURE}.deb)
target_compile_definitions(installer PRIVATE QUILVANT_PACKAGE_FILE="${QUILVANT_PACKAGE_FILE}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilvant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kelvane)
set(CPACK_PACKAGE_CONTACT "Kelvane <support@kelvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stitches overlapping photographs into panoramas and mosaics")
# Lines of at most 80 characters, as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
  "Quilvant assembles overlapping photographs into one larger picture: panoramas\n\
of one row, one column or several rows up to a full 360 degrees, flat mosaics,\n\
lens calibration and batch cropping. It runs as a desktop program, as a\n\
command-line batch run and as an automation service on the session bus.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUILVANT_PACKAGE_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ${QUILVANT_PACKAGE_FILE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILVANT_PACKAGE_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened by name at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "liblapack3, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS dbus)
# CPack would add postinst and postrm scripts running ldconfig for the libraries below /usr/lib; ours
# are private (opened by path from the program's folder). Naming control files that do not exist
# turns that off and adds nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/no-scripts/postinst ${packaging}/no-scripts/postrm)
include(CPack)

# For tools/check-package: the package and the files it must hold.
set(QUILVANT_PACKAGE_FILES
  usr/bin/zeb3
  usr/lib/quilvant/zeb3
  usr/lib/quilvant/zeb3_enu/strings.txt
  usr/lib/quilvant/zeb3_enu/version.txt
  usr/lib/quilvant/$<TARGET_FILE_NAME:quilvant_fft2d>
  usr/share/dbus-1/services/Quilvant.Application.service
  usr/share/applications/quilvant.desktop
  usr/share/mime/packages/quilvant.xml
  usr/share/icons/hicolor/32x32/apps/quilvant.png
  usr/share/doc/quilvant/copyright
  usr/share/doc/quilvant/changelog.gz
  usr/share/man/man1/zeb3.1.gz
  usr/share/doc/quilvant/examples/README.md
  usr/share/doc/quilvant/examples/path-row/path-row.xqv)
list(APPEND QUILVANT_PACKAGE_FILES usr/lib/quilvant/$<TARGET_FILE_NAME:Dravik>)
if(TARGET quilvant_webview)
  list(APPEND QUILVANT_PACKAGE_FILES usr/lib/quilvant/$<TARGET_FILE_NAME:quilvant_webview>)
endif()
list(JOIN QUILVANT_PACKAGE_FILES "\n" package_files)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package-files.txt
  CONTENT "${CPACK_OUTPUT_FILE_PREFIX}/${QUILVANT_PACKAGE_FILE}\n${package_files}\n")
