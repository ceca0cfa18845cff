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

using platform::FindHelpTopic;
using platform::HelpBlock;
using platform::HelpTopic;
using platform::HelpViewer;

namespace {

// "P:" paragraph, "B:" bullet, joined with " | ".
QString Outline(const HelpTopic& topic) {
    // Flattens the blocks into one string so that a data row can state them as a literal: a
    // paragraph "a" and a bullet "b" give "P:a | B:b", and a topic without blocks gives an empty
    // string.
    QStringList parts;
    for (const HelpBlock& block : topic.blocks) {
        parts << (block.kind == HelpBlock::Kind::Bullet ? "B:" : "P:") + block.text;
    }
    return parts.join(" | ");
}

// Marks rows where no topic may be found. An empty title cannot serve for this, because a header
// without a title is a valid topic.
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

// The format tests pass text straight to FindHelpTopic; the viewer tests write a real game.HLP and
// open it by its relative name. For that, init and cleanup move the process into a temporary
// directory and back around each test function.
class HelpTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        // The directory is shared by all tests of the run, so a file from an earlier one must go,
        // or reportsMissingFileAndTopic would find it. The result is ignored because the file is
        // often not there.
        QFile::remove("game.HLP");
    }
    void cleanup() { QDir::setCurrent(previousDir_); }

    void findsTopic_data();
    void findsTopic();
    void rendersEscapedHtml();

    void opensTopicOwnedByTheWindow();
    void raisesTheSameWindowAndReadsAfresh();
    void reportsMissingFileAndTopic();
    void closesWithItsOwner();
    void ignoresOtherCommands();

  private:
    // Replaces the whole file. It is closed, and so flushed, when the function returns, so a
    // viewer called next reads the full content. A failed check leaves only this function; the
    // calling test runs on but is marked as failed.
    void write(const QByteArray& content) {
        QFile file("game.HLP");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }
    // Needs an open help window: viewer.window() is null before the first topic is shown and after
    // the owner is deleted.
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

    // Neighbouring lines are joined with one blank, and a run of empty lines ends a paragraph just
    // as a single one does.
    QTest::newRow("paragraphs") << "=== 1 Regeln\neins\nzwei\n\n\ndrei\n"
                                << 1 << "Regeln"
                                << "P:eins zwei | P:drei";
    QTest::newRow("text before the first header") << "Vorspann\n=== 0 Null\nx" << 0 << "Null"
                                                  << "P:x";
    // Text before the first header must not pass for topic 0.
    QTest::newRow("preamble is no topic") << "Vorspann\n=== 1 Eins\nx" << 0 << NoTopic << "";
    // A bullet starts a new block even without an empty line before it. An indented line continues
    // the bullet, and only the empty line lets "Schluss" begin a paragraph.
    QTest::newRow("bullets") << "=== 2 T\nVorab\n- eins\n- zwei\n  weiter\n\nSchluss" << 2 << "T"
                             << "P:Vorab | B:eins | B:zwei weiter | P:Schluss";
    QTest::newRow("ends at the next header") << "=== 1 A\na\n=== 2 B\nb" << 1 << "A"
                                             << "P:a";
    QTest::newRow("a later topic") << "=== 1 A\na\n=== 2 B\nb" << 2 << "B"
                                   << "P:b";
    QTest::newRow("missing") << "=== 1 A\na\n=== 2 B\nb" << 3 << NoTopic << "";
    QTest::newRow("first of two with one number") << "=== 1 A\na\n=== 1 B\nb" << 1 << "A"
                                                  << "P:a";
    // Both the blank and the carriage return after the title are dropped, and no \r stays in the
    // body.
    QTest::newRow("CRLF") << "=== 1 A \r\nx\r\ny\r\n"
                          << 1 << "A"
                          << "P:x y";
    // Left in place, the mark would stand before the equals signs and hide the first header.
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "=== 1 A\nx" << 1 << "A"
                                     << "P:x";
    QTest::newRow("leading zeros") << "=== 007 Agent\nx" << 7 << "Agent"
                                   << "P:x";
    QTest::newRow("no title") << "=== 4\nx" << 4 << ""
                              << "P:x";
    QTest::newRow("empty body") << "=== 4 Leer\n\n=== 5 X" << 4 << "Leer"
                                << "";
    // A header needs exactly three equals signs at the start of the line, a blank and a number.
    // Each of these lines breaks one of those conditions and so becomes ordinary text of topic 1,
    // the last one without its leading blank.
    QTest::newRow("not headers") << "=== 1 A\n==== 2 B\n=== zwei C\n===3 D\n === 4 E" << 1 << "A"
                                 << "P:==== 2 B === zwei C ===3 D === 4 E";
    // 99999999999 does not fit into a 32-bit int. Were the line therefore taken for text, topic 1
    // would read "a === 99999999999 X b".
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
    // For a missing topic there is nothing to dereference, so the remaining checks are skipped.
    if (title == NoTopic) {
        QVERIFY(!topic);
        return;
    }
    QVERIFY(topic);
    QCOMPARE(topic->number, number);
    QCOMPARE(topic->title, title);
    QCOMPARE(Outline(*topic), outline);
}

// Loads the HTML into a QTextDocument and checks what a reader would see. An unescaped <b> would
// vanish from the plain text, and "&amp;" would shrink to "&" if the ampersand were not escaped
// itself.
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
    // Collects each distinct list once, since both items point to the same QTextList. One list per
    // bullet would make the size 2 instead of 1.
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
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 1);

    QWidget* window = viewer.window();
    QVERIFY(window);
    // The help window has the owner as its parent and is still a top-level window, so it dies with
    // the owner but moves and closes on its own.
    QVERIFY(window->isWindow());
    QVERIFY(window->isVisible());
    QCOMPARE(window->parentWidget(), &owner);
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(window->windowTitle(), QStringLiteral("Krimpo-Hilfe – Spielregeln"));
    const QString text = shownText(viewer);
    QVERIFY2(text.contains("Der Computer denkt sich eine Zahl aus."), qPrintable(text));
    QVERIFY(text.contains("Pico: richtige Ziffer am falschen Platz"));
    // Text of topic 0, which stands before topic 1 in the file, must not leak in.
    QVERIFY(!text.contains("Siehe Thema 1."));
    QCOMPARE(viewer.lastRequest()->file, QStringLiteral("game.HLP"));
    QCOMPARE(viewer.lastRequest()->data, 1);
}

void HelpTest::raisesTheSameWindowAndReadsAfresh() {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 1);
    QWidget* first = viewer.window();
    // Closing only hides the window; the pointer stays valid and the next request must show the
    // same object again.
    first->close();
    QVERIFY(!first->isVisible());

    // The file changes between two requests for the same topic, so a viewer that kept the old
    // content would show the wrong title.
    write("=== 1 Neu\nGeänderter Text.\n");
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 1);
    QCOMPARE(viewer.window(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Krimpo-Hilfe – Neu"));
    QCOMPARE(shownText(viewer), QStringLiteral("Neu\nGeänderter Text."));
    QCOMPARE(owner.findChildren<QTextBrowser*>().size(), 1);
}

void HelpTest::reportsMissingFileAndTopic() {
    QWidget owner;
    HelpViewer viewer;
    // No file has been written yet. The window opens all the same and carries the message in place
    // of a topic.
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 1);
    QCOMPARE(shownText(viewer), QStringLiteral("Die Hilfedatei „game.HLP“ wurde nicht gefunden."));

    write(GameHelp);
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 5);
    QCOMPARE(shownText(viewer), QStringLiteral("Das Thema 5 gibt es in „game.HLP“ nicht."));
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe"));

    // Topic 0 exists too.
    viewer.help(&owner, "game.HLP", HelpViewer::HelpContext, 0);
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe – Inhalt"));
}

void HelpTest::closesWithItsOwner() {
    write(GameHelp);
    // On the heap, so that the test can destroy the owner while the viewer lives on.
    auto* owner = new QWidget;
    owner->show();
    HelpViewer viewer;
    viewer.help(owner, "game.HLP", HelpViewer::HelpContext, 1);
    QVERIFY(viewer.window());
    delete owner;
    // Deleting the owner deleted its child window; the viewer must then report null, not a
    // dangling pointer.
    QVERIFY(!viewer.window());

    // A new owner gets a new window.
    QWidget second;
    // This owner is declared after the viewer and is destroyed first, so the viewer's destructor
    // also has to cope with a window that is already gone.
    viewer.help(&second, "game.HLP", HelpViewer::HelpContext, 1);
    QVERIFY(viewer.window());
    QCOMPARE(viewer.window()->parentWidget(), &second);
}

void HelpTest::ignoresOtherCommands() {
    write(GameHelp);
    QWidget owner;
    HelpViewer viewer;
    // File and topic both exist, so only the command can be the reason that no window opens. The
    // request is recorded even so.
    viewer.help(&owner, "game.HLP", 2, 1);
    QVERIFY(!viewer.window());
    QCOMPARE(viewer.lastRequest()->command, 2);
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
