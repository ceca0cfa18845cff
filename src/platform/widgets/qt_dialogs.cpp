// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/qt_dialogs.h"

#include "platform/desktop/window_placement.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QWindow>

namespace platform {

namespace {

// Qt's own decorations, drawn on Wayland where the compositor draws none, offer minimise and
// maximise whatever the window's flags say; a box offers neither. There the box goes without
// them and shows this row instead: its title, and a close button. Dragged, it moves the box.
class TitleRow : public QWidget {
  public:
    TitleRow(const QString& title, QAbstractButton* close, QWidget* box) : QWidget(box) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Mid);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 2, 2);
        auto* label = new QLabel(title, this);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        row->addWidget(label, 1);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("✕"));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(QStringLiteral("Schließen"));
        connect(button, &QToolButton::clicked, close, &QAbstractButton::click);
        row->addWidget(button);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr) {
            window()->windowHandle()->startSystemMove();
        }
    }
};

bool OwnTitleRow() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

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
        if (OwnTitleRow()) {
            setWindowFlag(Qt::FramelessWindowHint);
            title_ = new TitleRow(title, ok_, this);
        }
        if (owner_) {
            owner_->installEventFilter(this);
        }
    }

  protected:
    void showEvent(QShowEvent* event) override {
        if (title_ != nullptr && layout() != nullptr && !titleRoom_) {
            titleRoom_ = true;
            QMargins margins = layout()->contentsMargins();
            margins.setTop(margins.top() + title_->sizeHint().height());
            layout()->setContentsMargins(margins);
        }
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

    void resizeEvent(QResizeEvent* event) override {
        QMessageBox::resizeEvent(event);
        if (title_ != nullptr) {
            title_->setGeometry(0, 0, width(), title_->sizeHint().height());
        }
    }

  private:
    QPointer<QWidget> owner_;
    QPushButton* ok_ = nullptr;
    TitleRow* title_ = nullptr;
    bool titleRoom_ = false;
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
