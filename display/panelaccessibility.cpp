// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "panelpart.h"

namespace panel {

namespace {

// A widget that acts when pressed: the clock card (a button) and the day
// view's link. Pressing runs the widget's invokable activate().
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Queued, so activate() runs from the event loop after this call has returned to the
        // accessibility client. It is looked up by name and must stay invokable.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activate", Qt::QueuedConnection);
    }
};

// A painted part; the segment bar also reports its percentage as a value.
class PartAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PartAccessible(PanelPart* part, QAccessible::Role role) : QAccessibleWidget(part, role) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only a progress bar offers the value interface; other roles fall through to the base.
        // The cast is needed because the class has two bases and the void pointer must point at
        // the value part.
        if (type == QAccessible::ValueInterface && role() == QAccessible::ProgressBar)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // Read from the widget's property at each query, so no copy here can go stale.
    QVariant currentValue() const override { return widget()->property("percent"); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Qt asks with the object's class name, then with those of its base classes until an interface
// comes back, so subclasses of PanelPart get here too. A null result leaves the object to other
// factories.
QAccessibleInterface* factory(const QString& key, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (key == QLatin1String("ClockCard"))
        return new PressableAccessible(widget, QAccessible::Button);
    if (key == QLatin1String("PanelPart")) {
        // The cast relies on the key: Qt passes this name only for an object whose class chain
        // contains it.
        auto* part = static_cast<PanelPart*>(widget);
        const QAccessible::Role role = part->accessibleRole();
        if (role == QAccessible::Link || role == QAccessible::Button)
            return new PressableAccessible(widget, role);
        return new PartAccessible(part, role);
    }
    return nullptr;
}

}  // namespace

void installAccessibility()
{
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace panel
