// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/help_viewer.h"

#include "platform/desktop/help_placement.h"
#include "platform/desktop/window_placement.h"
#include "platform/files/runtime_file.h"
#include "platform/widgets/help_file.h"
#include "platform/widgets/picture_control.h"

#include <QAbstractButton>
#include <QFile>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace platform {

namespace {

const QString ViewerTitle = QStringLiteral("Krimpo-Hilfe");

// The client size the viewer opens at where the screen has room, and the least it is cut to
// beside the game: some 35 characters a line.
constexpr QSize PreferredSize(480, 400);
constexpr QSize SmallestSize(240, 200);

// What the viewer lays out is bounded: a help file is a few kilobytes, and the text layout
// fails on a line of some hundred megabytes.
constexpr std::size_t HelpFileLimit = 64u << 10;
constexpr std::size_t HelpLineLimit = 16u << 10;

QString MessageHtml(const QString& message) {
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(message.toHtmlEscaped());
}

bool LinesWithin(std::string_view text, std::size_t limit) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end - start > limit) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The viewer's message when the file cannot be shown; empty when it can.
QString FileProblem(const RuntimeFile& file, const QString& name) {
    switch (file.status) {
    case RuntimeFile::Status::Ok:
        if (LinesWithin(file.bytes, HelpLineLimit)) {
            return {};
        }
        [[fallthrough]];
    case RuntimeFile::Status::TooLarge:
        return QStringLiteral("Die Hilfedatei „%1“ ist zu groß, um sie anzuzeigen.").arg(name);
    case RuntimeFile::Status::CannotOpen:
        if (file.error == ENOENT) {
            return QStringLiteral("Die Hilfedatei „%1“ wurde nicht gefunden.").arg(name);
        }
        [[fallthrough]];
    case RuntimeFile::Status::ReadFailed:
        break;
    }
    return QStringLiteral("Die Hilfedatei „%1“ kann nicht gelesen werden.").arg(name);
}

// What of the game takes presses: its buttons and dials, on the screen.
QRect ControlsOf(const QWidget& owner) {
    QRect controls;
    const auto add = [&](const QWidget* w) {
        if (w->isVisibleTo(&owner)) {
            controls |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        }
    };
    for (const auto* button : owner.findChildren<QAbstractButton*>()) {
        add(button);
    }
    for (const auto* picture : owner.findChildren<PictureControl*>()) {
        if (picture->isDial()) {
            add(picture);
        }
    }
    return controls.isEmpty() ? owner.geometry() : controls;
}

// The help's client area beside the game for a frame of these margins; the game's frame
// stands in for the help's until the help has one.
QRect HelpGeometry(const QWidget& owner, const QMargins& frame) {
    const QScreen* screen = owner.screen();
    if (screen == nullptr) {
        return {};
    }
    const QRect game = owner.geometry().marginsAdded(FrameMargins(owner));
    const QRect outer = HelpFrame(screen->availableGeometry(), game, ControlsOf(owner),
                                  PreferredSize.grownBy(frame), SmallestSize.grownBy(frame));
    return outer.marginsRemoved(frame);
}

} // namespace

HelpViewer::~HelpViewer() {
    delete window_.data();
}

void HelpViewer::help(QWidget* owner, const QString& file, int command, int data) {
    if (command != HelpContext) {
        return;
    }
    const RuntimeFile helpFile =
        ReadRuntimeFile(QFile::encodeName(file).toStdString(), HelpFileLimit);
    if (const QString problem = FileProblem(helpFile, file); !problem.isEmpty()) {
        show(owner, ViewerTitle, MessageHtml(problem));
        return;
    }
    const auto topic = FindHelpTopic(
        QString::fromUtf8(helpFile.bytes.data(), static_cast<qsizetype>(helpFile.bytes.size())),
        data);
    if (!topic) {
        show(owner, ViewerTitle,
             MessageHtml(QStringLiteral("Das Thema %1 gibt es in „%2“ nicht.")
                             .arg(QString::number(data), file)));
        return;
    }
    const QString title =
        topic->title.isEmpty() ? ViewerTitle : ViewerTitle + QStringLiteral(" – ") + topic->title;
    show(owner, title, HelpTopicHtml(*topic));
}

void HelpViewer::show(QWidget* owner, const QString& title, const QString& html) {
    if (window_ && window_->parentWidget() != owner) {
        delete window_.data();
    }
    if (!window_) {
        // A dialog of the owner: destroyed with it, and kept above it and minimised with it
        // by the window manager (transient for it).
        window_ = new QWidget(owner, Qt::Dialog);
        window_->resize(PreferredSize);
        browser_ = new QTextBrowser(window_);
        // A caret, moved by the arrow keys as in any text view, so that a screen reader reads
        // the text line by line; still read-only, links and selection as before.
        browser_->setTextInteractionFlags(Qt::TextBrowserInteraction |
                                          Qt::TextSelectableByKeyboard);
        browser_->setAccessibleName(QStringLiteral("Hilfetext"));
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
        QObject::connect(escape, &QShortcut::activated, window_, &QWidget::close);
        // Maximised, it would cover the game, like the main window, which stays unmaximised
        // too; its frame still resizes it.
        KeepUnmaximised(*window_);
        if (owner != nullptr && owner->isVisible()) {
            PlaceFramed(*window_, FrameMargins(*owner),
                        [owner = QPointer<QWidget>(owner)](const QMargins& frame) {
                            return owner ? HelpGeometry(*owner, frame) : QRect();
                        });
        }
    }
    window_->setWindowTitle(title);
    browser_->setHtml(html);
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    browser_->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace platform
