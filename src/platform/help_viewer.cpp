/*
 * Answers a help request by turning one topic of a file, or a German message about what failed,
 * into HTML and putting it into a single reused window. Requests with an unknown command stop
 * right after being recorded; the others all end in the same display step. The window is held by a
 * guarded pointer, since its owner may destroy it between requests, and the browser inside it may
 * be used only while that window lives.
 */
#include "platform/help_viewer.h"

#include "platform/help_file.h"
#include "platform/window_placement.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace platform {

namespace {

const QString ViewerTitle = QStringLiteral("Krimpo-Hilfe");

// Escaping makes a file name with "<" or "&" appear as text, not markup.
QString MessageHtml(const QString& message) {
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(message.toHtmlEscaped());
}

} // namespace

HelpViewer::~HelpViewer() {
    delete window_.data();
}

void HelpViewer::help(QWidget* owner, const QString& file, int command, int data) {
    lastRequest_ = Request{file, command, data};
    if (command != HelpContext) {
        return;
    }
    QFile helpFile(file);
    if (!helpFile.open(QIODevice::ReadOnly)) {
        show(owner, ViewerTitle,
             MessageHtml(QStringLiteral("Die Hilfedatei „%1“ wurde nicht gefunden.").arg(file)));
        return;
    }
    const auto topic = FindHelpTopic(QString::fromUtf8(helpFile.readAll()), data);
    if (!topic) {
        // One arg call fills both places, so a "%1" inside the file name is not replaced again.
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
    // A request from another owner drops the old window, which nulls the guarded pointer and makes
    // the next branch build a new one.
    if (window_ && window_->parentWidget() != owner) {
        delete window_.data();
    }
    if (!window_) {
        // A dialog of the owner: destroyed with it, and kept above it and minimised with it
        // by the window manager (transient for it).
        window_ = new QWidget(owner, Qt::Dialog);
        window_->resize(480, 400);
        browser_ = new QTextBrowser(window_);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        if (owner != nullptr && owner->isVisible()) {
            PlaceBeside(*window_, *owner);
        }
    }
    window_->setWindowTitle(title);
    browser_->setHtml(html);
    // Clears only the minimised bit, so a maximised viewer stays maximised.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace platform
