# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Writes the AppStream metainfo from its template. The homepage and the screenshot appear only
# when their addresses are given: a catalogue fetches what the file names, and a made-up
# address would never resolve.
#
#   cmake -DTEMPLATE=in.xml -DOUTPUT=out.xml -DVERSION=1.0 [-DHOMEPAGE=URL]
#         [-DSCREENSHOT_URL=URL] -P metainfo.cmake
function(xml_escape var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(KRIMPO_HOMEPAGE_XML "")
if(HOMEPAGE)
  xml_escape(url "${HOMEPAGE}")
  set(KRIMPO_HOMEPAGE_XML "\n  <url type=\"homepage\">${url}</url>")
endif()

set(KRIMPO_SCREENSHOTS_XML "")
if(SCREENSHOT_URL)
  xml_escape(url "${SCREENSHOT_URL}")
  string(CONCAT KRIMPO_SCREENSHOTS_XML
    "\n  <screenshots>"
    "\n    <screenshot type=\"default\">"
    "\n      <caption>A game in progress after the first guess</caption>"
    "\n      <caption xml:lang=\"de\">Ein Spiel nach dem ersten Versuch</caption>"
    "\n      <image>${url}</image>"
    "\n    </screenshot>"
    "\n  </screenshots>")
endif()

set(PROJECT_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
