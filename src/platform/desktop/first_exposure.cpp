// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/first_exposure.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace platform {

namespace {

// An event filter that waits for the first exposed QWindow, runs the action once and then deletes
// itself. It is a child of the owner, so the owner's end also cancels an action still pending.
class FirstExposure : public QObject {
  public:
    FirstExposure(QObject& watched, QObject& owner, AtExposure when, std::function<void()> action)
        : QObject(&owner), watched_(&watched), when_(when), action_(std::move(action)) {
        watched.installEventFilter(this);
    }

    ~FirstExposure() override {
        if (watched_) {
            watched_->removeEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const auto* window = qobject_cast<QWindow*>(receiver);
        if (event->type() != QEvent::Expose || window == nullptr || !window->isExposed()) {
            return false;
        }
        // Unhooked before the action runs, so an exposure arriving during the action cannot start
        // it again.
        watched_->removeEventFilter(this);
        watched_ = nullptr;
        if (when_ == AtExposure::During) {
            action_();
            deleteLater();
        } else {
            // The zero timer fires once control is back in the event loop; with this object as its
            // context, it is dropped if the owner goes first.
            QTimer::singleShot(0, this, [this] {
                action_();
                deleteLater();
            });
        }
        // The event still goes on to the window, which needs it to paint.
        return false;
    }

  private:
    QPointer<QObject> watched_;
    AtExposure when_;
    std::function<void()> action_;
};

} // namespace

void OnFirstExposure(QObject& watched, QObject& owner, AtExposure when,
                     std::function<void()> action) {
    new FirstExposure(watched, owner, when, std::move(action));
}

} // namespace platform
