// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutdialog.h"

#include <QMessageBox>
#include <QUrl>

#include "clockview.h"
#include "klingelwerk/buildconfig.h"
#include "schoolplan.h"

// Puts together the text of the about box and shows it. Web address and mail come from this
// build's settings or from a school's plan, the version from the build in both cases. aboutText()
// joins them into one HTML string, escaping each value where it goes in, and showAboutDialog()
// hands that string to a message box as rich text.
AboutFacts buildAboutFacts()
{
    return {.version = QString::fromUtf8(buildconfig::version),
            .webUrl = QString::fromUtf8(buildconfig::webUrl),
            .mail = QString::fromUtf8(buildconfig::mail)};
}

AboutFacts aboutFacts(const SchoolPlan& plan)
{
    return {.version = QString::fromUtf8(buildconfig::version),
            .webUrl = QString::fromStdString(plan.webUrl),
            .mail = QString::fromStdString(plan.mail)};
}

namespace {

QString link(const QString& href, const QString& shown)
{
    // One arg() call fills both places in a single pass. With chained calls, a code such as %2F in
    // the address would be taken for the second place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shown.toHtmlEscaped());
}

}  // namespace

QString holidayDataNotice()
{
    return QStringLiteral(
        "Schulferien: enthält Informationen aus „OpenHolidays API Data“ "
        "(https://github.com/openpotato/openholidaysapi.data), bereitgestellt unter der "
        "Open Database License (ODbL) 1.0 (https://opendatacommons.org/licenses/odbl/1-0/). "
        "Die Dateien schulferien/*.json und calendar.json sind daraus abgeleitet und stehen "
        "ebenfalls unter der ODbL 1.0.");
}

QString bellLine(int offset, bool aligned)
{
    if (offset == 0 && !aligned) return {};
    return ClockView::bellOffsetText(offset) +
           (aligned ? QStringLiteral(" (abgeglichen)") : QStringLiteral(" (aus der Schuldatei)"));
}

QString aboutText(const AboutFacts& facts, const QString& bell)
{
    QString text = QStringLiteral("<h3>Klingelwerk %1</h3>").arg(facts.version.toHtmlEscaped());
    text += QStringLiteral("<p>Schuluhr mit Klingelplan, Countdown und Ferien.</p>");
    text += QStringLiteral(
        "<p>Freie Software unter der GNU General Public License, Version 3 "
        "oder neuer (GPL-3.0-or-later). Sie dürfen das Programm "
        "weitergeben und ändern; es kommt ohne jede Gewährleistung.</p>");
    text += QStringLiteral("<p>%1</p>").arg(holidayDataNotice().toHtmlEscaped());
    if (!facts.webUrl.isEmpty()) {
        const QUrl url(facts.webUrl, QUrl::StrictMode);
        // QUrl gives the scheme in lower case, so "HTTPS:" counts too. An address that strict
        // parsing rejects, or one with another scheme, is shown without a link.
        const bool https = url.isValid() && url.scheme() == QLatin1String("https");
        text += QStringLiteral("<p>Im Netz: %1</p>")
                    .arg(https ? link(url.toString(QUrl::FullyEncoded), facts.webUrl)
                               : facts.webUrl.toHtmlEscaped());
    }
    if (!facts.mail.isEmpty()) {
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        // setPath() takes the address as plain characters: a "?" in it becomes %3F and cannot
        // start a query with further mail fields.
        url.setPath(facts.mail);
        text += QStringLiteral("<p>Kontakt: %1</p>")
                    .arg(link(url.toString(QUrl::FullyEncoded), facts.mail));
    }
    if (!bell.isEmpty()) text += QStringLiteral("<p>%1</p>").arg(bell.toHtmlEscaped());
    return text;
}

void showAboutDialog(QWidget* parent, const AboutFacts& facts, const QString& bell)
{
    // open() returns while the box is still showing, so the box must live on the heap.
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("about"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Über Klingelwerk"));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText(facts, bell));
    box->setStandardButtons(QMessageBox::Close);
    box->open();
}
