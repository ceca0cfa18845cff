// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real message boxes: title, icon, text, buttons, modality and placement.
#include "platform/qt_dialogs.h"
#include "platform/text_codec.h"

#include "game/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using platform::QtDialogs;

namespace {

// What a box looked like while it was open. The dialog calls return only after the box has closed,
// so the values are copied out and compared afterwards.
struct BoxSeen {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::Alignment alignment;
    QList<QMessageBox::StandardButton> buttons;
    bool okIsDefault = false;
    bool okIsEscape = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPoint centreOffset; // box centre minus screen centre
};

BoxSeen Inspect(QMessageBox* box) {
    BoxSeen seen;
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.text = box->text();
    seen.format = box->textFormat();
    // The name Qt gives the text label inside a message box. If it is not found, alignment stays
    // empty and the AlignLeft check fails.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        seen.alignment = label->alignment();
    }
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons.append(box->standardButton(button));
    }
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // Without the null test, a box with neither an OK nor a default button would compare null with
    // null and count as correct.
    seen.okIsDefault = ok != nullptr && box->defaultButton() == ok;
    seen.okIsEscape = ok != nullptr && box->escapeButton() == ok;
    seen.modality = box->windowModality();
    seen.centreOffset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    return seen;
}

// Calls, once a message box is open, inspect and then close on it, from the event loop that
// the box runs.
class BoxWatcher : public QObject {
  public:
    std::function<void(QMessageBox*)> whileOpen;
    std::function<void(QMessageBox*)> close;

    // The dialog call blocks the test in an event loop of its own, so nothing after it can act on
    // the box. The timer, started beforehand, fires inside that loop instead. Both callbacks must
    // be set before the dialog opens, as calling an empty std::function throws.
    BoxWatcher() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No message box yet, or not shown yet: the next tick, 10 ms later, tries again.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Stopped first because whileOpen may run the event loop itself, as QTRY_VERIFY does;
            // a further tick would then enter this handler a second time.
            timer_.stop();
            whileOpen(box);
            close(box);
        });
        timer_.start();
    }

  private:
    QTimer timer_;
};

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void informationBox();
    void informationBlocksTheMainWindowButRepaintsIt();
    void errorBox();
};

void QtDialogsTest::informationBox() {
    BoxSeen seen;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox* box) { seen = Inspect(box); };
    watcher.close = [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };

    QtDialogs dialogs;
    dialogs.information(platform::FromWindows1252(game::texts::LeadingZeroMessage));

    QCOMPARE(seen.title, QStringLiteral("Information"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    // The game's text separates its lines with \r, which the dialog has to turn into \n.
    QCOMPARE(seen.text, QStringLiteral("Oh - vergaß ich zu erwähnen,\n"
                                       "das meine ausgedachte Zahl\n"
                                       "nicht mit einer NULL beginnt ?"));
    QCOMPARE(seen.format, Qt::PlainText);
    QVERIFY(seen.alignment & Qt::AlignLeft);
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(seen.okIsDefault);
    QVERIFY(seen.okIsEscape);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    // Up to 2 px in total, across and down, are allowed for rounding when odd and even sizes are
    // centred.
    QVERIFY2(seen.centreOffset.manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(seen.centreOffset.x()).arg(seen.centreOffset.y())));
}

void QtDialogsTest::informationBlocksTheMainWindowButRepaintsIt() {
    struct Window : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(300, 200);
    // Away from the screen's centre, where the box opens.
    window.move(0, 0);
    auto* button = new QPushButton("&Starten", &window);
    button->setGeometry(10, 10, 80, 25);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });

    int paintsWhileOpen = 0;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox*) {
        // The point lies inside the button, which covers x 10 to 89 and y 10 to 34. The click goes
        // to the window handle, not to the button, so that it takes the route on which Qt holds
        // back input for a window behind a modal box.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
        const int before = window.paints;
        window.update();
        // If no repaint comes, this leaves only the lambda, with paintsWhileOpen still 0. The
        // watcher then closes the box as usual, so the test fails instead of hanging.
        QTRY_VERIFY(window.paints > before);
        paintsWhileOpen = window.paints - before;
    };
    // Escape has to work although OK is the only button.
    watcher.close = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };

    QtDialogs dialogs;
    dialogs.information(QStringLiteral("Zwei\rZeilen"));
    QCOMPARE(clicks, 0);
    QVERIFY(paintsWhileOpen > 0);

    // Closed, the window takes clicks again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    // The same click now counts, which proves that the point was right and that the open box was
    // what held back the first one.
    QCOMPARE(clicks, 1);
}

void QtDialogsTest::errorBox() {
    // The error box takes its title from this name, unlike the information box with its fixed one.
    // The setting is global to the process and stays in force after this test.
    QApplication::setApplicationDisplayName(QStringLiteral("Krimpo Version 1.0"));
    BoxSeen seen;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox* box) { seen = Inspect(box); };
    // Return reaches OK only if it is the default button, so this also checks the keyboard route.
    watcher.close = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };

    QtDialogs dialogs;
    dialogs.errorBox(QStringLiteral("Kann Datei x.bmp nicht öffnen."));

    QCOMPARE(seen.title, QStringLiteral("Krimpo Version 1.0"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, QStringLiteral("Kann Datei x.bmp nicht öffnen."));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(seen.modality, Qt::ApplicationModal);
}

QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
