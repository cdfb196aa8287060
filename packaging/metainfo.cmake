# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the AppStream metainfo file. Used by packaging/CMakeLists.txt and, in
# script mode, by the tests (to check the form with screenshots as well):
#   cmake -DOUTPUT=… -DWEB_URL=… -DSCREENSHOT_URL=… -P packaging/metainfo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/appid.cmake)
set(KLINGELWERK_METAINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/klingelwerk.metainfo.xml.in)

# web_url: the school's page of the program (homepage), screenshot_url: the
# folder where docs/screenshots/*.png are published. Both https, both optional:
# AppStream wants web addresses, and a file of this computer is none, so an
# empty one leaves its element out rather than point at nothing.
function(klingelwerk_write_metainfo output web_url screenshot_url)
  foreach(url IN ITEMS "${web_url}" "${screenshot_url}")
    if(url AND NOT url MATCHES "^https://[^/<>\"]+[^<>\"]*$")
      message(FATAL_ERROR "Keine https-Adresse: \"${url}\"")
    endif()
  endforeach()
  string(REPLACE "&" "&amp;" web_url "${web_url}")
  string(REPLACE "&" "&amp;" screenshot_url "${screenshot_url}")
  set(KLINGELWERK_METAINFO_URL "")
  if(web_url)
    set(KLINGELWERK_METAINFO_URL "  <url type=\"homepage\">${web_url}</url>\n")
  endif()
  set(KLINGELWERK_METAINFO_SCREENSHOTS "")
  if(screenshot_url)
    string(REGEX REPLACE "/+$" "" base "${screenshot_url}")
    string(CONCAT KLINGELWERK_METAINFO_SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>Compact layout: the clock and the countdown</caption>\n"
      "      <caption xml:lang=\"de\">Kompakte Ansicht: Uhr und Countdown</caption>\n"
      "      <image type=\"source\">${base}/compact-light.png</image>\n"
      "    </screenshot>\n"
      "    <screenshot>\n"
      "      <caption>Full layout with the day's schedule</caption>\n"
      "      <caption xml:lang=\"de\">Große Ansicht mit dem Stundenplan des Tages</caption>\n"
      "      <image type=\"source\">${base}/full-light.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${KLINGELWERK_METAINFO_TEMPLATE} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  klingelwerk_write_metainfo("${OUTPUT}" "${WEB_URL}" "${SCREENSHOT_URL}")
endif()
