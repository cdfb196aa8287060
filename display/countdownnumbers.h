// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class PanelText;

// The minutes and seconds left of a running period, in two texts of a panel:
// the countdown panel's, the projector's and the strip's. A text is made anew
// only when its number changed, so that a tick which changes nothing visible
// builds no strings.
class CountdownNumbers {
public:
    // How the minutes read: "05", or "5" as in the strip's m:ss. The seconds
    // always take two digits.
    enum class Minutes { TwoDigits, Plain };

    // The panel's two texts, named at the call so that they cannot change places.
    struct Texts {
        PanelText* minutes;
        PanelText* seconds;
    };
    explicit CountdownNumbers(Texts texts, Minutes minutesForm = Minutes::TwoDigits);

    // Shows `remaining` seconds. Whether a text's width changed, which moves
    // what is laid out after it.
    bool show(int remaining);

private:
    PanelText* minutes_;
    PanelText* seconds_;
    Minutes minutesForm_;
    // What the texts were last made from.
    int shownMinutes_ = -1;
    int shownSeconds_ = -1;
};
