// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/window_placement.h"

#include <functional>
#include <optional>
#include <utility>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace platform {

namespace {

// Settling: the window manager may still place the window its own way after mapping it, and
// may publish its frame only after the first exposure (KWin did both, at random: the window's
// top-left corner at the screen's centre, or the window centred as if it had no frame).
constexpr int SettleMs = 1500;
constexpr int SettleCheckMs = 100;

// Keeps the window where `place` wants it while the window manager settles it: at its first
// exposure, at every move the window manager makes, and whenever the frame it publishes changes,
// until the window has been on screen a while; then the window is the player's to move. A size
// the program gives the window meanwhile is kept: only the place is the settling's. The window
// system's own sizes are not: openbox's maximising can arrive before the state that says so.
class PlaceWhileSettling : public QObject {
  public:
    PlaceWhileSettling(QWidget& window, std::function<QRect(const QMargins&)> place)
        : QObject(&window), window_(window), place_(std::move(place)), placedSize_(window.size()) {
        window.windowHandle()->installEventFilter(this);
        window.installEventFilter(this);
        // A frame's change sends no event: it is looked for.
        checks_.setInterval(SettleCheckMs);
        connect(&checks_, &QTimer::timeout, this, [this] { placeAgain(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!exposed_ && watched == window_.windowHandle() && event->type() == QEvent::Expose &&
            window_.windowHandle()->isExposed()) {
            exposed_ = true;
            placeAgain();
            checks_.start();
            QTimer::singleShot(SettleMs, this, [this] {
                checks_.stop();
                window_.windowHandle()->removeEventFilter(this);
                window_.removeEventFilter(this);
                deleteLater();
            });
        } else if (exposed_ && watched == &window_ && event->type() == QEvent::Move) {
            placeAgain();
        } else if (watched == &window_ && event->type() == QEvent::Resize &&
                   !event->spontaneous() && window_.windowState() == Qt::WindowNoState &&
                   window_.size() != placedSize_) {
            keptSize_ = window_.size();
        }
        return false;
    }

  private:
    void placeAgain() {
        // Maximised, minimised or full screen, the window system has its geometry.
        if (window_.windowState() != Qt::WindowNoState) {
            return;
        }
        QRect wanted = place_(FrameMargins(window_));
        if (!wanted.isValid()) {
            return;
        }
        if (keptSize_) {
            wanted.setSize(*keptSize_);
        }
        if (window_.geometry() != wanted) {
            placedSize_ = wanted.size();
            window_.setGeometry(wanted);
        }
    }

    QWidget& window_;
    std::function<QRect(const QMargins&)> place_;
    QTimer checks_;
    bool exposed_ = false;
    QSize placedSize_;              // the size this settling last gave the window
    std::optional<QSize> keptSize_; // a size the program gave it since
};

class Unmaximiser : public QObject {
  public:
    explicit Unmaximiser(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange) {
            return false;
        }
        if (watched == &window_ && window_.windowState().testFlag(Qt::WindowMaximized)) {
            if (QWindow* native = window_.windowHandle(); native != nullptr && native_.isNull()) {
                native_ = native;
                native->installEventFilter(this);
            }
            // Not from within the change itself: the window system is still applying it.
            QTimer::singleShot(0, &window_, [w = &window_] {
                w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
            });
        } else if (watched == native_ &&
                   static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(
                       Qt::WindowMaximized) &&
                   !native_->windowStates().testFlag(Qt::WindowMaximized)) {
            // The window system has ended the maximising. On Wayland that takes a new frame
            // after the acknowledgement, and Qt may have sent the normal-sized one just before
            // it: mutter then keeps the window in the output's corner until something repaints.
            // The children too: they cover the whole window, so its own update paints nothing.
            window_.update();
            for (QWidget* child : window_.findChildren<QWidget*>()) {
                child->update();
            }
        }
        return false;
    }

  private:
    QWidget& window_;
    QPointer<QWindow> native_;
};

} // namespace

QPoint CentredClientOrigin(const QRect& area, QSize client, const QMargins& frame) {
    const QSize outer = client.grownBy(frame);
    const QPoint frameOrigin(area.x() + (area.width() - outer.width()) / 2,
                             area.y() + (area.height() - outer.height()) / 2);
    return frameOrigin + QPoint(frame.left(), frame.top());
}

void CentreOnScreen(QWidget& window, const QMargins& expectedFrame) {
    // The size it is shown at, not one a maximising in the meantime gave it.
    const QSize size = window.size();
    PlaceFramed(window, expectedFrame, [&window, size](const QMargins& frame) {
        const QScreen* screen = window.screen();
        if (screen == nullptr) {
            return QRect();
        }
        return QRect(CentredClientOrigin(screen->availableGeometry(), size, frame), size);
    });
}

void PlaceFramed(QWidget& window, const QMargins& expectedFrame,
                 std::function<QRect(const QMargins& frame)> place) {
    window.winId(); // the native window, to watch for its first exposure
    if (const QRect wanted = place(expectedFrame); wanted.isValid()) {
        // The client area's geometry: move() would be the frame's only once it is known.
        window.setGeometry(wanted);
    }
    new PlaceWhileSettling(window, std::move(place));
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
