// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/picture_control.h"

#include "platform/accessibility.h"
#include "platform/picture_load.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <optional>

namespace platform {

namespace {

// Draws an image unscaled at the widget's top-left corner and turns mouse presses into a signal.
// Images from a resource and from a file both pass through setImage, which stores them and
// requests a repaint; paintEvent later draws what is stored. Single presses and double clicks
// share press, which uses the mapping here and passes over buttons that have none.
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

// LoadPicture finishes before setImage is entered, so an exception leaves image_ untouched. A file
// of 0 bytes doesn't throw: it yields a null image, which clears the control.
void PictureControl::loadFromFile(const QString& fileName) {
    setImage(LoadPicture(fileName));
}

void PictureControl::setAccessibleValue(const QString& value) {
    if (value == accessibleValue_) {
        return;
    }
    // Stored before the event goes out, so a client that reads the value back in response gets the
    // new one.
    accessibleValue_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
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
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    press(event);
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event);
}

void PictureControl::press(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) {
        // An ignored mouse event travels on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    emit mouseDown(*button);
}

} // namespace platform
