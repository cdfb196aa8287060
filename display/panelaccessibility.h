// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace panel {

// Registers the accessible interfaces of the panels and their parts, so that
// assistive technology can read the painted parts and press the card and the
// day view's link; cheap to call again.
void installAccessibility();

}  // namespace panel
