// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/accessibility/accessibility.h"

#include "platform/widgets/picture_control.h"
#include "platform/widgets/status_panel.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <array>

namespace platform {

namespace {

// A dial offers the two steps of its mouse buttons as actions and its digit as its value;
// any other picture is a named graphic.
class PictureAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit PictureAccessible(PictureControl* control)
        : QAccessibleWidget(control, QAccessible::Graphic) {}

    PictureControl* control() const { return static_cast<PictureControl*>(widget()); }

    QAccessible::Role role() const override {
        return control()->isDial() ? QAccessible::Dial : QAccessible::Graphic;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return control()->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && control()->isDial()) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        if (!control()->isDial()) {
            return QAccessibleWidget::actionNames();
        }
        return {increaseAction(), decreaseAction()};
    }

    void doAction(const QString& name) override {
        if (!control()->isDial()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (name == increaseAction()) {
            press(MouseButton::Left);
        } else if (name == decreaseAction()) {
            press(MouseButton::Right);
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The digit as a number, none while the dial shows no digit.
    QVariant currentValue() const override {
        bool ok = false;
        const int digit = control()->accessibleValue().toInt(&ok);
        return ok ? QVariant(digit) : QVariant();
    }
    // Only the window's handlers set a digit, with their sound and pause.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 9; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    // As a press of that mouse button: from the event loop, so that the request returns at
    // once while the handler pauses, as a click's does.
    void press(MouseButton button) {
        QPointer<PictureControl> target = control();
        QMetaObject::invokeMethod(
            target,
            [target, button] {
                if (target) {
                    emit target->mouseDown(button);
                }
            },
            Qt::QueuedConnection);
    }
};

// The status line reads as its text; the label that draws it stays out of the tree, so the
// text is not read twice.
class StatusAccessible : public QAccessibleWidget {
  public:
    explicit StatusAccessible(StatusPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        const auto* panel = static_cast<StatusPanel*>(widget());
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && panel->accessibleName().isEmpty())) {
            return panel->text();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// What a screen reader is told to announce: an object of the notification role that is
// shown anew for each text. It hangs below its source but is none of its children, so the
// text is not read a second time when the window is explored.
class Announcement : public QAccessibleInterface {
  public:
    void set(QWidget* source, const QString& text) {
        source_ = source;
        text_ = text;
    }

    bool isValid() const override { return !source_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return source_ ? source_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return source_ ? QAccessible::queryAccessibleInterface(source_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? text_ : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

  private:
    QPointer<QWidget> source_;
    QString text_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String(PictureControl::staticMetaObject.className())) {
        return new PictureAccessible(static_cast<PictureControl*>(object));
    }
    if (className == QLatin1String(StatusPanel::staticMetaObject.className())) {
        return new StatusAccessible(static_cast<StatusPanel*>(object));
    }
    // Qt presents a plain widget as a client area even when it is a top-level window; a
    // screen reader then announces no window title.
    if (className == QLatin1String("QWidget") && static_cast<QWidget*>(object)->isWindow()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void Announce(QWidget* source, const QString& text) {
    if (source == nullptr) {
        return;
    }
    // A screen reader reads the text when it gets to the event, maybe after further ones: a
    // few objects in turn, so that texts announced one right after the other each keep theirs.
    // Qt owns registered interfaces and deletes them when accessibility is cleaned up.
    static std::array<QAccessible::Id, 8> ids{};
    static size_t next = 0;
    QAccessible::Id& id = ids[next];
    next = (next + 1) % ids.size();
    auto* announcement = static_cast<Announcement*>(QAccessible::accessibleInterface(id));
    if (announcement == nullptr) {
        announcement = new Announcement;
        id = QAccessible::registerAccessibleInterface(announcement);
    }
    announcement->set(source, text);
    QAccessibleEvent event(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void InstallAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace platform
