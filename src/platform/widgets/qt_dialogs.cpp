// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/qt_dialogs.h"

#include "platform/desktop/window_placement.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace platform {

namespace {

class Box : public QMessageBox {
  public:
    Box(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, owner), owner_(owner) {
        setTextFormat(Qt::PlainText);
        ok_ = addButton(QMessageBox::Ok);
        // One plain "OK", centred below the text, whatever the style or desktop prefers.
        ok_->setText(QStringLiteral("OK"));
        ok_->setIcon(QIcon());
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            buttons->setCenterButtons(true);
        }
        setDefaultButton(ok_);
        setEscapeButton(ok_);
        // A Wayland compositor gives the keyboard to the main window when it is clicked, and
        // Qt drops the keys of a window a box blocks: the box takes its keys from anywhere.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this, ok_, &QAbstractButton::click);
            shortcut->setContext(Qt::ApplicationShortcut);
        }
        // Modal for the whole program, and with an owner transient for the main window, so
        // the window manager keeps it above that window.
        setWindowModality(Qt::ApplicationModal);
        KeepUnmaximised(*this);
        if (owner_) {
            owner_->installEventFilter(this);
        }
    }

  protected:
    void showEvent(QShowEvent* event) override {
        // QMessageBox takes its final size here; the owner's frame is the best guess at the
        // box's until the window manager has framed the box.
        QMessageBox::showEvent(event);
        CentreOnScreen(*this, owner_ ? FrameMargins(*owner_) : QMargins());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The main window is closed by the program itself only (the window system's close is
        // held back while the box is open): the program is asked to end.
        if (watched == owner_ && event->type() == QEvent::Close && isVisible()) {
            ok_->click();
        }
        return QMessageBox::eventFilter(watched, event);
    }

  private:
    QPointer<QWidget> owner_;
    QPushButton* ok_ = nullptr;
};

void Show(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* owner) {
    Box box(icon, title, text, owner);
    box.exec();
}

} // namespace

void QtDialogs::information(const QString& text) {
    QString lines = text;
    lines.replace(u'\r', u'\n');
    if (!ending()) {
        Show(QMessageBox::Information, QStringLiteral("Information"), lines, owner());
    }
}

void QtDialogs::errorBox(const QString& text) {
    if (!ending()) {
        Show(QMessageBox::Critical, programInfo_ ? programInfo_->title() : QString(), text,
             owner());
    }
}

} // namespace platform
