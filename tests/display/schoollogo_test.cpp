// SPDX-License-Identifier: GPL-3.0-or-later
// The school's own logos from the configuration folder, before the shipped
// ones; a logo path that is no regular file never blocks the window.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "viewrig.h"

namespace {

// The colour in the middle of the shown logo.
QColor logoCentre(const ClockView& view)
{
    const QImage shown = child<QLabel>(view, "logo")->pixmap().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

void choose(const ClockView& view, const char* appearance)
{
    auto* picker = child<QComboBox>(view, "appearancePicker");
    picker->setCurrentIndex(picker->findText(QString::fromUtf8(appearance)));
    settle();
}

TEST(SchoolLogo, OwnLogosBeforeTheShippedOnes)
{
    const std::filesystem::path folder =
        std::filesystem::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "klingelwerk";
    std::filesystem::create_directories(folder);
    for (const auto& [name, colour] :
         {std::pair{"logo.png", QColor(Qt::red)}, std::pair{"logo-dark.png", QColor(Qt::blue)}}) {
        QImage image(230, 64, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }
    {
        ViewRig rig;
        auto view = rig.makeView();
        child<QPushButton>(*view, "layoutButton")->click();
        settle();
        choose(*view, "Hell");
        EXPECT_EQ(logoCentre(*view), QColor(Qt::red));
        choose(*view, "Dunkel");
        EXPECT_EQ(logoCentre(*view), QColor(Qt::blue));
    }

    // A FIFO in place of the light logo: the shipped one shows, at once.
    std::filesystem::remove(folder / "logo.png");
    ASSERT_EQ(::mkfifo((folder / "logo.png").c_str(), 0600), 0);
    {
        ViewRig rig;
        auto view = rig.makeView();
        child<QPushButton>(*view, "layoutButton")->click();
        settle();
        choose(*view, "Hell");
        EXPECT_FALSE(child<QLabel>(*view, "logo")->pixmap().isNull());
        EXPECT_NE(logoCentre(*view), QColor(Qt::red));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
