// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// What the "Über Klingelwerk" box names; by default this build's settings.
struct AboutFacts {
    QString version;
    QString webUrl;  // the school's page of the program; empty leaves the line out
    QString mail;    // empty leaves the line out
};

struct SchoolPlan;

AboutFacts buildAboutFacts();
// The school's own web address and mail from its configured plan.
AboutFacts aboutFacts(const SchoolPlan& plan);

// "Klingel geht 37 s vor (abgeglichen)", "… (aus der Schuldatei)"; empty
// for a bell on the official time that nobody aligned, as the box always was.
QString bellLine(int offset, bool aligned);

// The box's text as rich text: name and version, what the program is, its
// licence, the notice of the holiday data's licence (holidayDataNotice), and
// the web address and mail address when they are known, and `bell`
// (bellLine()) when it is not empty. Web addresses other than https and every
// value are shown escaped, as text.
QString aboutText(const AboutFacts& facts, const QString& bell = QString());

// The school holidays shipped are a database under the ODbL 1.0, whose
// notice goes wherever the clock shows them.
QString holidayDataNotice();

// Opens the box, not modal, over `parent`; it deletes itself when closed.
void showAboutDialog(QWidget* parent, const AboutFacts& facts = buildAboutFacts(),
                     const QString& bell = QString());
