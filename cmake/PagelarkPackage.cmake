# The Debian package, made by CPack's DEB generator from the install rules
# (scripts/package.sh configures a build with the prefix /usr for it).

# The documents every installation carries: the README, the licence as a
# copyright file in Debian's machine-readable format, and the changelog.
set(PAGELARK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pagelark)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
# The licence's text as a field's continuation lines: each indented, an
# empty one written as "." (twice: a match takes the line feed that the
# next empty line would start with).
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence " ${licence}")
string(REGEX REPLACE "\n \n" "\n .\n" licence "${licence}")
string(REGEX REPLACE "\n \n" "\n .\n" licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Pagelark\n"
  "Upstream-Contact: Morvantis <pagelark@morvantis.example>\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 Morvantis\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  "${licence}\n")
install(FILES README.md ${CMAKE_BINARY_DIR}/copyright packaging/debian/changelog
  DESTINATION ${PAGELARK_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagelark)
set(CPACK_PACKAGE_VENDOR Morvantis)
set(CPACK_PACKAGE_CONTACT "Morvantis <pagelark@morvantis.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PAGELARK_MAKER_WEB_PAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert PDF and PostScript files to images")
set(CPACK_PACKAGE_DESCRIPTION "Pagelark turns PDF and PostScript files into BMP, JPEG, PNG or TIFF\n\
images, one file per page, by running Ghostscript once per input file, and\n\
collects what Ghostscript reports into a report. Without files it opens a\n\
settings dialog; without a display it works on the terminal alone. Its\n\
texts are Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program and its module link, from dpkg-shlibdeps; the
# Ghostscript it runs; a Japanese Mincho and Gothic, which its dialogs'
# texts and its documents' Japanese fonts need (IPA's, or any package that
# provides Debian's virtual Mincho and Gothic); fontconfig's library, which
# the program opens at run time, so that the libraries it is linked with
# do not name it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, libfontconfig1, \
fonts-ipafont-mincho | fonts-japanese-mincho, fonts-ipafont-gothic | fonts-japanese-gothic")
# Qt's own texts in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Control files and folders with the modes Debian's tools give them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripped and compressed as Debian wants (cmake/PagelarkDebianTree.cmake);
# a plain cmake --install leaves them as they are.
set(CPACK_PAGELARK_STRIP ${CMAKE_STRIP})
set(CPACK_PAGELARK_PROGRAMS ${CMAKE_INSTALL_BINDIR}/pagelark)
set(CPACK_PAGELARK_MODULES ${PAGELARK_MODULE_DIR}/pagelark-qt.so)
set(CPACK_PAGELARK_COMPRESSED ${CMAKE_INSTALL_MANDIR}/man1/pagelark.1 ${PAGELARK_DOC_DIR}/changelog
  ${PAGELARK_DOC_DIR}/README.md)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PagelarkDebianTree.cmake)
include(CPack)
