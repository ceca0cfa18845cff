// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/window_placement.h"

#include <algorithm>

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

void PlaceCentred(QWidget& window, const QMargins& frame) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QPoint origin = CentredClientOrigin(screen->availableGeometry(), window.size(), frame);
    // setGeometry is the client area's; move() would be the frame's only once it is known.
    window.setGeometry(QRect(origin, window.size()));
}

// Centres the window again at its first exposure, by which time a window manager has
// framed it and published the frame's size.
class RecentreWhenFramed : public QObject {
  public:
    RecentreWhenFramed(QWidget& window, const QMargins& assumed)
        : QObject(&window), window_(window), assumed_(assumed) {
        window.windowHandle()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && window_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            const QMargins frame = FrameMargins(window_);
            if (frame != assumed_) {
                PlaceCentred(window_, frame);
            }
            deleteLater();
        }
        return false;
    }

  private:
    QWidget& window_;
    QMargins assumed_;
};

class Unmaximiser : public QObject {
  public:
    explicit Unmaximiser(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange &&
            window_.windowState().testFlag(Qt::WindowMaximized)) {
            // Not from within the change itself: the window system is still applying it.
            QTimer::singleShot(0, &window_, [w = &window_] {
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            });
        }
        return false;
    }

  private:
    QWidget& window_;
};

} // namespace

QPoint CentredClientOrigin(const QRect& area, QSize client, const QMargins& frame) {
    const QSize outer = client.grownBy(frame);
    const QPoint frameOrigin(area.x() + (area.width() - outer.width()) / 2,
                             area.y() + (area.height() - outer.height()) / 2);
    return frameOrigin + QPoint(frame.left(), frame.top());
}

void CentreOnScreen(QWidget& window, const QMargins& expectedFrame) {
    window.winId(); // the native window, to watch for its first exposure
    PlaceCentred(window, expectedFrame);
    new RecentreWhenFramed(window, expectedFrame);
}

void PlaceBeside(QWidget& window, const QWidget& anchor) {
    const QScreen* screen = anchor.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(anchor);
    const QRect beside = anchor.geometry().marginsAdded(frame);
    const QSize outer = window.size().grownBy(frame);
    // The side with more room; a screen too narrow for both windows shifts this one over
    // the anchor's edge rather than off the screen.
    const bool right = area.right() - beside.right() >= beside.left() - area.left();
    const int x = right ? std::min(beside.right() + 1, area.right() + 1 - outer.width())
                        : std::max(beside.left() - outer.width(), area.left());
    const int y = std::min(beside.top(), area.bottom() + 1 - outer.height());
    const QPoint frameOrigin(std::max(x, area.left()), std::max(y, area.top()));
    window.setGeometry(QRect(frameOrigin + QPoint(frame.left(), frame.top()), window.size()));
}

QMargins FrameMargins(const QWidget& window) {
    // The window's own: QWidget::frameGeometry() can keep an empty frame it took too early.
    const QWindow* native = window.windowHandle();
    return native != nullptr ? native->frameMargins() : QMargins();
}

void KeepUnmaximised(QWidget& window) {
    new Unmaximiser(window);
}

} // namespace platform
