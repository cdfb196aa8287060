# SPDX-License-Identifier: GPL-3.0-or-later
# klingelwerk-screenshots and `make screenshots`: the real main view rendered
# offscreen at fixed instants, written to docs/screenshots/ in the source tree
# at device pixel ratios 1 and 2. Not part of `all`: the pictures change only
# when someone asks for them.
if(NOT KLINGELWERK_GUI)
  return()
endif()

add_executable(klingelwerk-screenshots EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_link_libraries(klingelwerk-screenshots PRIVATE appshell)
# The shipped calendar and the logos, from share/klingelwerk beside bin/.
add_dependencies(klingelwerk-screenshots klingelwerk-data)

set(KLINGELWERK_SCREENSHOT_DIR ${CMAKE_SOURCE_DIR}/docs/screenshots)
add_custom_target(screenshots
  COMMAND klingelwerk-screenshots --scale 1 ${KLINGELWERK_SCREENSHOT_DIR}
  COMMAND klingelwerk-screenshots --scale 2 ${KLINGELWERK_SCREENSHOT_DIR}
  DEPENDS klingelwerk-screenshots
  COMMENT "Writing the screenshots to docs/screenshots/"
  VERBATIM)
