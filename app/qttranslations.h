// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// Qt's own texts in the program's windows (the buttons of its dialogs, the
// names of keys beside menu items) in German, as all of its own are, whatever
// the session's language: Debian's qt6-translations-l10n, looked up where
// this Qt keeps its translations. Without it they stay English; returns
// whether they were found.
bool installQtTranslations(QCoreApplication* app);
