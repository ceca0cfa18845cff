// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/accessibility/atspi_names.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace platform {

namespace {

// The named connection Qt's bridge opens to the accessibility bus: a signal counts as the
// application's only when it comes from the application's own connection.
QDBusConnection AccessibilityBus() {
    return QDBusConnection(QStringLiteral("a11y"));
}

const QString ObjectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// The object paths of Qt's bridge.
QString PathOf(QAccessibleInterface* iface) {
    if (iface->role() == QAccessible::Application) {
        return RootPath;
    }
    return ObjectPrefix + QString::number(QAccessible::uniqueId(iface));
}

bool SendNameChange(QAccessibleEvent* event) {
    QDBusConnection bus = AccessibilityBus();
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!bus.isConnected() || iface == nullptr || !iface->isValid()) {
        return false;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(PathOf(iface), QStringLiteral("org.a11y.atspi.Event.Object"),
                                   QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(RootPath);
    application.endStructure();
    signal << QStringLiteral("accessible-name") << 0 << 0
           << QVariant::fromValue(QDBusVariant(iface->text(QAccessible::Name)))
           << QVariant::fromValue(application);
    return bus.send(signal);
}

void Update(QAccessibleEvent* event) {
    if (event->type() == QAccessible::NameChanged && SendNameChange(event)) {
        return;
    }
    // Qt hands an event to its bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Update);
}

} // namespace

void SendNameChangesWithTheName() {
    QAccessible::installUpdateHandler(Update);
}

} // namespace platform
