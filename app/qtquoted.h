// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "quoted.h"

// The schedule library's quotation marks, for Qt's strings.
inline QString inQuotes(const QString& text)
{
    return QString::fromStdString(inQuotes(text.toStdString()));
}
