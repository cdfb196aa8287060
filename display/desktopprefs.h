// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusVariant>  // complete, or the slot's argument type is unknown to QtDBus
#include <QObject>

// The desktop's colour-scheme and animation preferences, as the XDG desktop
// portal reports them (namespace "org.freedesktop.appearance", key
// "color-scheme"; "org.gnome.desktop.interface", "enable-animations"), kept
// up to date from its SettingChanged signal. Every bus call is asynchronous,
// so a missing portal or bus costs start-up nothing; until the portal answers,
// or without one, the scheme follows the lightness of the application palette
// and motion is not reduced.
class DesktopPreferences : public QObject {
    Q_OBJECT
public:
    explicit DesktopPreferences(QObject* parent = nullptr);  // the session bus
    // Any bus (tests); a disconnected one gives the fallbacks only.
    explicit DesktopPreferences(const QDBusConnection& bus, QObject* parent = nullptr);

    bool prefersDark() const;
    bool reduceMotion() const;

Q_SIGNALS:
    void changed();  // only when prefersDark() or reduceMotion() really changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& ns, const QString& key, bool legacy);
    void take(const QString& ns, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::optional<int> colorScheme_;  // as reported: 0 no preference, 1 dark, 2 light
    std::optional<bool> animations_;  // as reported
    bool paletteDark_ = false;        // fallback: the application palette's window is dark
};
