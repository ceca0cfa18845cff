// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The widgets built from a Designer form, as the main window will be: the property names must
// map to setters, and a caption set by the form must not register a shortcut either.
#include "ui_form_test.h"

#include <QTest>

using platform::BitmapButton;

class FormTest : public QObject {
    Q_OBJECT

  private slots:
    void buildsFromTheForm();
};

void FormTest::buildsFromTheForm() {
    QMainWindow window;
    Ui::FormTestWindow form;
    form.setupUi(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(form.BitBtn1->text(), QStringLiteral("&Starten"));
    QCOMPARE(form.BitBtn1->accessKey(), QChar(u'S'));
    QVERIFY(form.BitBtn1->shortcut().isEmpty());
    QVERIFY(form.BitBtn1->isDefault());
    QCOMPARE(form.BitBtn1->numGlyphs(), 2);
    QCOMPARE(form.BitBtn1->margin(), 5);
    QCOMPARE(form.BitBtn1->spacing(), 5);

    QCOMPARE(form.BitBtn2->kind(), BitmapButton::Help);
    QCOMPARE(form.BitBtn2->text(), QStringLiteral("&Hilfe"));
    QVERIFY(form.BitBtn2->shortcut().isEmpty());
    QVERIFY(!form.BitBtn2->isDefault());

    QCOMPARE(window.statusBar(), form.StatusBar1);
    QCOMPARE(form.StatusBar1->text(), QStringLiteral("Krimpo - ein kleines Zahlenratespiel"));
    QCOMPARE(form.StatusBar1->geometry(), QRect(0, 254, 435, 19));
    QCOMPARE(form.Image1->geometry(), QRect(136, 88, 89, 121));
}

QTEST_MAIN(FormTest)
#include "form_test.moc"
