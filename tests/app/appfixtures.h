// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QTemporaryDir>

#include "clockmodel.h"
#include "quietmodel.h"

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type) : type_(type)
    {
        target->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// Points the configuration and state folders (XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS, XDG_STATE_HOME) at a fresh folder of its own for its
// lifetime: a delegate keeps its configuration there, and tests run in
// parallel must neither see nor leave another's kept copy.
class PrivateXdg {
public:
    PrivateXdg()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_STATE_HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", path("xdg").c_str(), 1);
        ::setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    }
    ~PrivateXdg()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    PrivateXdg(const PrivateXdg&) = delete;
    PrivateXdg& operator=(const PrivateXdg&) = delete;

    std::string path(const char* sub) const { return (root_.path() + '/' + sub).toStdString(); }

private:
    QTemporaryDir root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
