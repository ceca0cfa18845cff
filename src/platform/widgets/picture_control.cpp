// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/picture_control.h"

#include "platform/accessibility/accessibility.h"
#include "platform/picture/picture_load.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <optional>

namespace platform {

namespace {

std::optional<MouseButton> ToMouseButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return std::nullopt;
    }
}

// Up, Right, Plus and Page Up count up like the left button; Down, Left, Minus and Page Down
// count down like the right one.
std::optional<MouseButton> StepOfKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_PageUp:
        return MouseButton::Left;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus:
    case Qt::Key_PageDown:
        return MouseButton::Right;
    default:
        return std::nullopt;
    }
}

std::optional<int> DigitOfKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return key - Qt::Key_0;
    }
    if (key == Qt::Key_Home) {
        return 0;
    }
    if (key == Qt::Key_End) {
        return 9;
    }
    return std::nullopt;
}

} // namespace

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    setFocusPolicy(Qt::NoFocus);
    // Uncovered parts show the parent's background.
    setAutoFillBackground(false);
}

void PictureControl::setImage(const QImage& image) {
    image_ = image;
    update();
}

void PictureControl::setPictureResource(const QString& name) {
    pictureResource_ = name;
    setImage(ReadImageResource(name, "bmp"));
}

void PictureControl::loadFromFile(const QString& fileName) {
    setImage(LoadPicture(fileName));
}

void PictureControl::setAccessibleValue(const QString& value) {
    if (value == accessibleValue_) {
        return;
    }
    accessibleValue_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

bool PictureControl::IsDialKey(int key) {
    return StepOfKey(key).has_value() || DigitOfKey(key).has_value();
}

QSize PictureControl::sizeHint() const {
    return image_.isNull() ? QWidget::sizeHint() : image_.size();
}

void PictureControl::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    // Scaled only by the screen's pixel ratio; keep the pixels sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(0, 0), image_);
    if (hasFocus()) {
        // A dotted frame just inside the edge; the style's focus frame tints the whole picture.
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    press(event);
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event);
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
    if (!dial_) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Like the mouse buttons, modifiers make no difference.
    if (const auto step = StepOfKey(event->key())) {
        event->accept();
        emit mouseDown(*step);
    } else if (const auto digit = DigitOfKey(event->key())) {
        event->accept();
        emit digitTyped(*digit);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PictureControl::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PictureControl::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void PictureControl::press(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) {
        event->ignore();
        return;
    }
    event->accept();
    emit mouseDown(*button);
}

} // namespace platform
