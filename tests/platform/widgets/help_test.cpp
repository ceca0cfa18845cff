// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The help file format and the help viewer window.
#include "platform/help_file.h"
#include "platform/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::FindHelpTopic;
using platform::HelpBlock;
using platform::HelpTopic;
using platform::HelpViewer;

namespace {

// "P:" paragraph, "B:" bullet, joined with " | ".
QString Outline(const HelpTopic& topic) {
    QStringList parts;
    for (const HelpBlock& block : topic.blocks) {
        parts << (block.kind == HelpBlock::Kind::Bullet ? "B:" : "P:") + block.text;
    }
    return parts.join(" | ");
}

const QString NoTopic = QStringLiteral("(no topic)");

const char* const GameHelp = "Hilfe zu Krimpo\n"
                             "=== 0 Inhalt\n"
                             "Siehe Thema 1.\n"
                             "=== 1 Spielregeln\n"
                             "Der Computer denkt sich\n"
                             "eine Zahl aus.\n"
                             "\n"
                             "- Fermi: richtige Ziffer am richtigen Platz\n"
                             "- Pico: richtige Ziffer am falschen Platz\n";

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        // Whatever a case before left under the name: a file, a link, a FIFO or a folder.
        QFile::remove("game.HLP");
        QFile::remove("other");
        QDir().rmdir("game.HLP");
    }
    void cleanup() { QDir::setCurrent(previousDir_); }

    void findsTopic_data();
    void findsTopic();
    void rendersEscapedHtml();

    void opensTopicOwnedByTheWindow();
    void raisesTheSameWindowAndReadsAfresh();
    void reportsMissingFileAndTopic();
    void reportsFilesItCannotShow_data();
    void reportsFilesItCannotShow();
    void unreadableFileCannotBeRead();
    void closesWithItsOwner();
    void ignoresOtherCommands();

  private:
    void write(const QByteArray& content) {
        QFile file("game.HLP");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }
    static QString shownText(const HelpViewer& viewer) {
        return viewer.window()->findChild<QTextBrowser*>()->toPlainText();
    }

    QTemporaryDir dir_;
    QString previousDir_;
};

void HelpTest::findsTopic_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("outline");

    QTest::newRow("paragraphs") << "=== 1 Regeln\neins\nzwei\n\n\ndrei\n"
                                << 1 << "Regeln"
                                << "P:eins zwei | P:drei";
    QTest::newRow("text before the first header") << "Vorspann\n=== 0 Null\nx" << 0 << "Null"
                                                  << "P:x";
    QTest::newRow("preamble is no topic") << "Vorspann\n=== 1 Eins\nx" << 0 << NoTopic << "";
    QTest::newRow("bullets") << "=== 2 T\nVorab\n- eins\n- zwei\n  weiter\n\nSchluss" << 2 << "T"
                             << "P:Vorab | B:eins | B:zwei weiter | P:Schluss";
    QTest::newRow("ends at the next header") << "=== 1 A\na\n=== 2 B\nb" << 1 << "A"
                                             << "P:a";
    QTest::newRow("a later topic") << "=== 1 A\na\n=== 2 B\nb" << 2 << "B"
                                   << "P:b";
    QTest::newRow("missing") << "=== 1 A\na\n=== 2 B\nb" << 3 << NoTopic << "";
    QTest::newRow("first of two with one number") << "=== 1 A\na\n=== 1 B\nb" << 1 << "A"
                                                  << "P:a";
    QTest::newRow("CRLF") << "=== 1 A \r\nx\r\ny\r\n"
                          << 1 << "A"
                          << "P:x y";
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "=== 1 A\nx" << 1 << "A"
                                     << "P:x";
    QTest::newRow("leading zeros") << "=== 007 Agent\nx" << 7 << "Agent"
                                   << "P:x";
    QTest::newRow("no title") << "=== 4\nx" << 4 << ""
                              << "P:x";
    QTest::newRow("empty body") << "=== 4 Leer\n\n=== 5 X" << 4 << "Leer"
                                << "";
    QTest::newRow("not headers") << "=== 1 A\n==== 2 B\n=== zwei C\n===3 D\n === 4 E" << 1 << "A"
                                 << "P:==== 2 B === zwei C ===3 D === 4 E";
    QTest::newRow("too large a number still ends the topic")
        << "=== 1 A\na\n=== 99999999999 X\nb" << 1 << "A"
        << "P:a";
    QTest::newRow("dash without blank is text") << "=== 1 A\n-x\n- y" << 1 << "A"
                                                << "P:-x | B:y";
    QTest::newRow("markup kept as text") << "=== 1 <i>A</i>\n<b>x</b> & y" << 1 << "<i>A</i>"
                                         << "P:<b>x</b> & y";
}

void HelpTest::findsTopic() {
    QFETCH(QString, file);
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QString, outline);
    const auto topic = FindHelpTopic(file, number);
    if (title == NoTopic) {
        QVERIFY(!topic);
        return;
    }
    QVERIFY(topic);
    QCOMPARE(topic->number, number);
    QCOMPARE(topic->title, title);
    QCOMPARE(Outline(*topic), outline);
}

void HelpTest::rendersEscapedHtml() {
    const auto topic = FindHelpTopic("=== 1 Tipps & <Tricks>\n"
                                     "<b>fett</b> <script>x</script>\n"
                                     "- eins\n- zwei &amp; drei\n"
                                     "\nSchluss",
                                     1);
    QVERIFY(topic);
    QTextDocument document;
    document.setHtml(platform::HelpTopicHtml(*topic));
    const QString plain = document.toPlainText();
    QVERIFY2(plain.contains("Tipps & <Tricks>"), qPrintable(plain));
    QVERIFY2(plain.contains("<b>fett</b> <script>x</script>"), qPrintable(plain));
    QVERIFY2(plain.contains("zwei &amp; drei"), qPrintable(plain));

    // Both items in one list, and the closing paragraph outside it.
    QList<QTextList*> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList() != nullptr && !lists.contains(block.textList())) {
            lists << block.textList();
        }
        if (block.text() == "Schluss") {
            QVERIFY(block.textList() == nullptr);
        }
    }
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.front()->count(), 2);
}

void HelpTest::opensTopicOwnedByTheWindow() {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);

    QWidget* window = viewer.window();
    QVERIFY(window);
    QVERIFY(window->isWindow());
    QVERIFY(window->isVisible());
    QCOMPARE(window->parentWidget(), &owner);
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(window->windowTitle(), QStringLiteral("Krimpo-Hilfe – Spielregeln"));
    const QString text = shownText(viewer);
    QVERIFY2(text.contains("Der Computer denkt sich eine Zahl aus."), qPrintable(text));
    QVERIFY(text.contains("Pico: richtige Ziffer am falschen Platz"));
    QVERIFY(!text.contains("Siehe Thema 1."));
}

void HelpTest::raisesTheSameWindowAndReadsAfresh() {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QWidget* first = viewer.window();
    first->close();
    QVERIFY(!first->isVisible());

    write("=== 1 Neu\nGeänderter Text.\n");
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QCOMPARE(viewer.window(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Krimpo-Hilfe – Neu"));
    QCOMPARE(shownText(viewer), QStringLiteral("Neu\nGeänderter Text."));
    QCOMPARE(owner.findChildren<QTextBrowser*>().size(), 1);
}

void HelpTest::reportsMissingFileAndTopic() {
    QWidget owner;
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QCOMPARE(shownText(viewer), QStringLiteral("Die Hilfedatei „game.HLP“ wurde nicht gefunden."));

    write(GameHelp);
    viewer.help(&owner, "game.HLP", platform::HelpContext, 5);
    QCOMPARE(shownText(viewer), QStringLiteral("Das Thema 5 gibt es in „game.HLP“ nicht."));
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe"));

    // Topic 0 exists too.
    viewer.help(&owner, "game.HLP", platform::HelpContext, 0);
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe – Inhalt"));
}

void HelpTest::reportsFilesItCannotShow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown"); // the text the viewer shows, or its beginning
    const QString cannotRead =
        QStringLiteral("Die Hilfedatei „game.HLP“ kann nicht gelesen werden.");
    const QString tooLarge =
        QStringLiteral("Die Hilfedatei „game.HLP“ ist zu groß, um sie anzuzeigen.");
    QTest::newRow("directory") << "directory" << cannotRead;
    QTest::newRow("FIFO") << "fifo" << cannotRead;
    QTest::newRow("symlink loop") << "loop" << cannotRead;
    QTest::newRow("symlink to /dev/zero") << "zero" << cannotRead;
    QTest::newRow("dangling symlink") << "dangling"
                                      << "Die Hilfedatei „game.HLP“ wurde nicht gefunden.";
    QTest::newRow("300 MB, one line") << "huge" << tooLarge;
    QTest::newRow("a line over 16 KB") << "long line" << tooLarge;
    QTest::newRow("a line of 16 KB") << "longest line"
                                     << "Spielregeln";
    QTest::newRow("60 KB of short lines") << "largest"
                                          << "Spielregeln";
    QTest::newRow("65 KB of short lines") << "too large" << tooLarge;
}

void HelpTest::reportsFilesItCannotShow() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    const QByteArray header = "=== 1 Spielregeln\n";
    if (kind == "directory") {
        QVERIFY(QDir().mkdir("game.HLP"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo("game.HLP", 0644), 0);
    } else if (kind == "loop") {
        QCOMPARE(::symlink("other", "game.HLP"), 0);
        QCOMPARE(::symlink("game.HLP", "other"), 0);
    } else if (kind == "zero") {
        QCOMPARE(::symlink("/dev/zero", "game.HLP"), 0);
    } else if (kind == "dangling") {
        QCOMPARE(::symlink("nowhere", "game.HLP"), 0);
    } else if (kind == "huge") {
        write(header);
        QFile file("game.HLP");
        QVERIFY(file.resize(300 << 20)); // sparse: one line of 300 MB of zero bytes
    } else if (kind == "long line") {
        write(header + QByteArray(16 * 1024 + 1, 'a') + "\n");
    } else if (kind == "longest line") {
        write(header + QByteArray(16 * 1024, 'a') + "\n");
    } else if (kind == "largest" || kind == "too large") {
        QByteArray text = header;
        while (text.size() < (kind == "largest" ? 60 : 65) * 1024) {
            text += "Eine Zeile des Hilfetexts.\n";
        }
        write(text);
    }
    QWidget owner;
    HelpViewer viewer;
    QElapsedTimer took;
    took.start();
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    const qint64 ms = took.elapsed();
    qInfo("%s: %lld ms", qPrintable(kind), ms);
    QVERIFY(viewer.window());
    if (shown.startsWith("Die Hilfedatei")) {
        QCOMPARE(shownText(viewer), shown);
        QVERIFY2(ms < 100, qPrintable(QString::number(ms)));
    } else {
        QCOMPARE(viewer.window()->windowTitle(), "Krimpo-Hilfe – " + shown);
    }
}

void HelpTest::unreadableFileCannotBeRead() {
    write(GameHelp);
    QVERIFY(QFile::setPermissions("game.HLP", {}));
    QVERIFY(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    const QString expected = QStringLiteral("Die Hilfedatei „game.HLP“ kann nicht gelesen werden.");
    if (::geteuid() != 0) {
        if (::access("game.HLP", R_OK) == 0) {
            QSKIP("this user reads files of mode 000 (a capability), so none is unreadable");
        }
        QWidget owner;
        HelpViewer viewer;
        viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
        QCOMPARE(shownText(viewer), expected);
        return;
    }
    // Root reads everything: the viewer in a child under a user id no one has.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const uid_t nobody = 54321;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(10);
        }
        QWidget owner;
        HelpViewer viewer;
        viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
        ::_exit(viewer.window() && shownText(viewer) == expected ? 0 : 12);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // 10: cannot change user, 12: another text
}

void HelpTest::closesWithItsOwner() {
    write(GameHelp);
    auto* owner = new QWidget;
    owner->show();
    HelpViewer viewer;
    viewer.help(owner, "game.HLP", platform::HelpContext, 1);
    QVERIFY(viewer.window());
    delete owner;
    QVERIFY(!viewer.window());

    // A new owner gets a new window.
    QWidget second;
    viewer.help(&second, "game.HLP", platform::HelpContext, 1);
    QVERIFY(viewer.window());
    QCOMPARE(viewer.window()->parentWidget(), &second);
}

void HelpTest::ignoresOtherCommands() {
    write(GameHelp);
    QWidget owner;
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", 2, 1);
    QVERIFY(!viewer.window());
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
