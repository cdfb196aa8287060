// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenchoice.h"

#include <vector>

#include "waylandoutputs.h"

#include <gtest/gtest.h>

namespace {

// A teacher's notebook on the left, primary, and a projector to its right,
// listed by the platform projector first (the order RandR may give).
const QList<ScreenFacts> classroom = {
    {"HDMI-1", "", "EPSON", "EB-X41", QRect(1920, 0, 1280, 800), false},
    {"eDP-1", "", "Lenovo Group Limited", "0x40BA", QRect(0, 0, 1920, 1080), true},
};
// Under Xwayland: no connector, maker or model; the projector left of the
// primary screen.
const QList<ScreenFacts> xwayland = {
    {"XWAYLAND0", "", "", "", QRect(1280, 0, 1920, 1080), true},
    {"XWAYLAND1", "", "", "", QRect(0, 0, 1280, 800), false},
};
// Two of the same model, as GNOME's virtual monitors are.
const QList<ScreenFacts> twins = {
    {"Meta-0", "", "MetaVendor", "MetaVirtualMonitor", QRect(0, 0, 1920, 1080), true},
    {"Meta-1", "", "MetaVendor", "MetaVirtualMonitor", QRect(1920, 0, 1280, 800), false},
};

TEST(ScreenChoice, WhatEachValueNames)
{
    const QList<ScreenFacts> notebookAlone = {classroom[1]};
    struct Case {
        const char* name;
        const QList<ScreenFacts>& screens;
        QString wanted;
        int index;
    };
    const std::vector<Case> cases = {
        {"the connector, as before", classroom, "HDMI-1", 0},
        {"the connector in another case", classroom, "hdmi-1", 0},
        {"number 1 is the leftmost", classroom, "1", 1},
        {"number 2", classroom, "2", 0},
        {"no third screen", classroom, "3", -1},
        {"no number 0", classroom, "0", -1},
        {"extern: the one that is not primary", classroom, "extern", 0},
        {"Extern in capitals", classroom, "EXTERN", 0},
        {"the model", classroom, "eb-x41", 0},
        {"the manufacturer", classroom, "Epson", 0},
        {"both, as KDE shows them", classroom, "EPSON EB-X41", 0},
        {"a part of the model", classroom, "X41", 0},
        {"a part too short to mean anything", classroom, "EB", -1},
        {"a connector that is not there", classroom, "DP-3", -1},
        {"Xwayland: the number counts from the left", xwayland, "1", 1},
        {"Xwayland: extern", xwayland, "extern", 1},
        {"Xwayland: no model known", xwayland, "EB-X41", -1},
        {"the same model twice: the first", twins, "MetaVirtualMonitor", 0},
        {"the same model twice: the second by number", twins, "2", 1},
        {"one screen: nothing is extern", notebookAlone, "extern", -1},
        {"empty", classroom, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseScreen(c.wanted, c.screens), c.index);
    }
}

// Each name listed leads back to its screen; a model shared with an earlier
// screen is left out of the later one's names.
TEST(ScreenChoice, ListedNamesLeadBack)
{
    EXPECT_EQ(namesOf(0, classroom),
              (QStringList{"HDMI-1", "2", "extern", "EPSON EB-X41", "EB-X41", "EPSON"}));
    EXPECT_EQ(namesOf(1, classroom), (QStringList{"eDP-1", "1", "Lenovo Group Limited 0x40BA",
                                                  "0x40BA", "Lenovo Group Limited"}));
    EXPECT_EQ(namesOf(1, twins), (QStringList{"Meta-1", "2", "extern"}));
    for (const QList<ScreenFacts>& screens : {classroom, xwayland, twins})
        for (int i = 0; i < screens.size(); ++i)
            for (const QString& name : namesOf(i, screens)) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(chooseScreen(name, screens), i);
            }
}

TEST(ScreenChoice, ListInTheDesktopsOrder)
{
    EXPECT_EQ(
        screenListText(classroom),
        QStringLiteral("Bildschirm 1: 1920 × 1080 bei 0, 0, Hauptbildschirm, „Lenovo Group Limited "
                       "0x40BA“\n"
                       "  --screen eDP-1 | 1 | \"Lenovo Group Limited 0x40BA\" | 0x40BA | "
                       "\"Lenovo Group Limited\"\n"
                       "Bildschirm 2: 1280 × 800 bei 1920, 0, „EPSON EB-X41“\n"
                       "  --screen HDMI-1 | 2 | extern | \"EPSON EB-X41\" | EB-X41 | EPSON\n"));
    EXPECT_EQ(screenListText({}), QStringLiteral("Keine Bildschirme gefunden.\n"));
}

// Under Xwayland the compositor's outputs at the same places give the
// connectors and models back; one it does not place stays as it is.
TEST(ScreenChoice, XwaylandTakesTheCompositorsNames)
{
    const QList<WaylandOutput> outputs = {
        {"eDP-1", "Lenovo Group Limited", "0x40BA", QPoint(1280, 0), 1},
        {"HDMI-1", "EPSON", "EB-X41", QPoint(0, 0), 1},
    };
    const QList<ScreenFacts> named = withCompositorNames(xwayland, outputs);
    EXPECT_EQ(named[1].connector, QStringLiteral("HDMI-1"));
    EXPECT_EQ(named[1].model, QStringLiteral("EB-X41"));
    for (const char* wanted : {"HDMI-1", "EB-X41", "epson", "extern", "1"}) {
        SCOPED_TRACE(wanted);
        EXPECT_EQ(chooseScreen(QString::fromUtf8(wanted), named), 1);
    }
    EXPECT_EQ(chooseScreen(QStringLiteral("eDP-1"), named), 0);
    EXPECT_EQ(namesOf(1, named), (QStringList{"XWAYLAND1", "HDMI-1", "1", "extern", "EPSON EB-X41",
                                              "EB-X41", "EPSON"}));

    // Mirrored: two outputs at one place, no telling which is which.
    const QList<WaylandOutput> mirrored = {outputs[1], {"DP-2", "", "", QPoint(0, 0), 1}};
    EXPECT_TRUE(withCompositorNames(xwayland, mirrored)[1].connector.isEmpty());
}

}  // namespace
