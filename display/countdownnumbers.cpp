// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownnumbers.h"

#include <QString>

#include "paneltext.h"

namespace {

// "%02d": at least two digits, zero-filled. The common case, 0 to 99, without
// a format parser.
QString twoDigits(int value)
{
    if (value >= 0 && value < 100) {
        const QChar digits[2] = {QChar(u'0' + value / 10), QChar(u'0' + value % 10)};
        return QString(digits, 2);
    }
    return QString::asprintf("%02d", value);
}

// Makes the text of `value` only when it differs from the one `shown`;
// whether the text's width changed.
bool showNumber(PanelText* text, int& shown, int value, QString (*format)(int))
{
    if (value == shown) return false;
    shown = value;
    const int before = text->naturalWidth();
    return text->setText(format(value)) && text->naturalWidth() != before;
}

QString plain(int value)
{
    return QString::number(value);
}

}  // namespace

CountdownNumbers::CountdownNumbers(Texts texts, Minutes minutesForm)
    : minutes_(texts.minutes), seconds_(texts.seconds), minutesForm_(minutesForm)
{
}

bool CountdownNumbers::show(int remaining)
{
    const int m = remaining / 60;
    const bool minutesMoved =
        showNumber(minutes_, shownMinutes_, m, minutesForm_ == Minutes::Plain ? plain : twoDigits);
    const bool secondsMoved = showNumber(seconds_, shownSeconds_, remaining - 60 * m, twoDigits);
    return minutesMoved || secondsMoved;
}
