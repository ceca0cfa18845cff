// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The help file format and the help viewer window.
#include "platform/widgets/help_file.h"
#include "platform/widgets/help_viewer.h"
#include "support/qt_print.h"
#include "support/rows.h"
#include "support/scratch_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::FindHelpTopic;
using platform::HelpBlock;
using platform::HelpTopic;
using platform::HelpViewer;

namespace {

using rows::PrintTo;

// "P:" paragraph, "B:" bullet, joined with " | ".
QString Outline(const HelpTopic& topic) {
    // Flattens a topic to one string, so that a failed comparison shows kinds, texts and order
    // together.
    QStringList parts;
    for (const HelpBlock& block : topic.blocks) {
        parts << (block.kind == HelpBlock::Kind::Bullet ? "B:" : "P:") + block.text;
    }
    return parts.join(" | ");
}

// Put in a row's title to say that the lookup must find nothing.
const QString NoTopic = QStringLiteral("(no topic)");

// Topic 1 has a paragraph broken over two lines and two bullets; topic 0 comes first, so showing
// too much or the wrong topic is noticed by its text.
const char* const GameHelp = "Hilfe zu Krimpo\n"
                             "=== 0 Inhalt\n"
                             "Siehe Thema 1.\n"
                             "=== 1 Spielregeln\n"
                             "Der Computer denkt sich\n"
                             "eine Zahl aus.\n"
                             "\n"
                             "- Fermi: richtige Ziffer am richtigen Platz\n"
                             "- Pico: richtige Ziffer am falschen Platz\n";

// Base for the viewer's tests. The names are relative, so the files belong to the scratch folder
// the base class sets up; each case starts with no game.HLP there.
class Help : public InScratchFolder {
  protected:
    void SetUp() override {
        InScratchFolder::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp. Without this check the
        // removals below could hit files in whatever folder is current.
        if (HasFatalFailure()) {
            return;
        }
        // Whatever a case before left under the name: a file, a link, a FIFO or a folder.
        QFile::remove("game.HLP");
        QFile::remove("other");
        // QFile::remove does not take folders, and rmdir takes only an empty one; between them
        // every kind a case creates is gone.
        QDir().rmdir("game.HLP");
    }
    // Replaces the whole file. A failed ASSERT here ends only this helper, not the test that
    // called it.
    void write(const QByteArray& content) {
        QFile file("game.HLP");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }
    // Reads what the user would see. It needs a window with a text view, so help() must have
    // opened one first.
    static QString shownText(const HelpViewer& viewer) {
        return viewer.window()->findChild<QTextBrowser*>()->toPlainText();
    }
};

struct Topic {
    const char* name;
    QString file;
    int number;
    QString title;
    QString outline;
};

class FindsTopic : public testing::TestWithParam<Topic> {};

// A row with NoTopic stops after checking that nothing was found; its outline is not looked at.
TEST_P(FindsTopic, ItsTitleAndBlocks) {
    const auto& [name, file, number, title, outline] = GetParam();
    const auto topic = FindHelpTopic(file, number);
    if (title == NoTopic) {
        ASSERT_FALSE(topic);
        return;
    }
    ASSERT_TRUE(topic);
    ASSERT_EQ(topic->number, number);
    ASSERT_EQ(topic->title, title);
    ASSERT_EQ(Outline(*topic), outline);
}

// The rows pin down the format. A header is exactly three equals signs at the start of a line, a
// blank and a number; "===3 D" or "==== 2 B" is plain text and joins the paragraph. Lines join
// with one blank until an empty line or a bullet, so "x\r\ny" gives "x y". A number too large to
// look up, such as 99999999999, still ends the topic before it.
INSTANTIATE_TEST_SUITE_P(
    Files, FindsTopic,
    testing::Values(
        Topic{"Paragraphs", QStringLiteral("=== 1 Regeln\neins\nzwei\n\n\ndrei\n"), 1,
              QStringLiteral("Regeln"), QStringLiteral("P:eins zwei | P:drei")},
        Topic{"TextBeforeTheFirstHeader", QStringLiteral("Vorspann\n=== 0 Null\nx"), 0,
              QStringLiteral("Null"), QStringLiteral("P:x")},
        Topic{"PreambleIsNoTopic", QStringLiteral("Vorspann\n=== 1 Eins\nx"), 0, NoTopic,
              QStringLiteral("")},
        Topic{"Bullets", QStringLiteral("=== 2 T\nVorab\n- eins\n- zwei\n  weiter\n\nSchluss"), 2,
              QStringLiteral("T"), QStringLiteral("P:Vorab | B:eins | B:zwei weiter | P:Schluss")},
        Topic{"EndsAtTheNextHeader", QStringLiteral("=== 1 A\na\n=== 2 B\nb"), 1,
              QStringLiteral("A"), QStringLiteral("P:a")},
        Topic{"ALaterTopic", QStringLiteral("=== 1 A\na\n=== 2 B\nb"), 2, QStringLiteral("B"),
              QStringLiteral("P:b")},
        Topic{"Missing", QStringLiteral("=== 1 A\na\n=== 2 B\nb"), 3, NoTopic, QStringLiteral("")},
        Topic{"FirstOfTwoWithOneNumber", QStringLiteral("=== 1 A\na\n=== 1 B\nb"), 1,
              QStringLiteral("A"), QStringLiteral("P:a")},
        Topic{"CRLF", QStringLiteral("=== 1 A \r\nx\r\ny\r\n"), 1, QStringLiteral("A"),
              QStringLiteral("P:x y")},
        Topic{"ByteOrderMark", QString(QChar(0xFEFF)) + "=== 1 A\nx", 1, QStringLiteral("A"),
              QStringLiteral("P:x")},
        Topic{"LeadingZeros", QStringLiteral("=== 007 Agent\nx"), 7, QStringLiteral("Agent"),
              QStringLiteral("P:x")},
        Topic{"NoTitle", QStringLiteral("=== 4\nx"), 4, QStringLiteral(""), QStringLiteral("P:x")},
        Topic{"EmptyBody", QStringLiteral("=== 4 Leer\n\n=== 5 X"), 4, QStringLiteral("Leer"),
              QStringLiteral("")},
        Topic{"NotHeaders", QStringLiteral("=== 1 A\n==== 2 B\n=== zwei C\n===3 D\n === 4 E"), 1,
              QStringLiteral("A"), QStringLiteral("P:==== 2 B === zwei C ===3 D === 4 E")},
        Topic{"TooLargeANumberStillEndsTheTopic",
              QStringLiteral("=== 1 A\na\n=== 99999999999 X\nb"), 1, QStringLiteral("A"),
              QStringLiteral("P:a")},
        Topic{"DashWithoutBlankIsText", QStringLiteral("=== 1 A\n-x\n- y"), 1, QStringLiteral("A"),
              QStringLiteral("P:-x | B:y")},
        Topic{"MarkupKeptAsText", QStringLiteral("=== 1 <i>A</i>\n<b>x</b> & y"), 1,
              QStringLiteral("<i>A</i>"), QStringLiteral("P:<b>x</b> & y")}),
    rows::Name<Topic>);

TEST(HelpTopic, RendersEscapedHtml) {
    const auto topic = FindHelpTopic("=== 1 Tipps & <Tricks>\n"
                                     "<b>fett</b> <script>x</script>\n"
                                     "- eins\n- zwei &amp; drei\n"
                                     "\nSchluss",
                                     1);
    ASSERT_TRUE(topic);
    QTextDocument document;
    // Parsing the HTML and reading it back as plain text tests the escaping by its effect:
    // unescaped, the tags would vanish and "&amp;" would shrink to "&".
    document.setHtml(platform::HelpTopicHtml(*topic));
    const QString plain = document.toPlainText();
    ASSERT_TRUE(plain.contains("Tipps & <Tricks>")) << plain.toStdString();
    ASSERT_TRUE(plain.contains("<b>fett</b> <script>x</script>")) << plain.toStdString();
    ASSERT_TRUE(plain.contains("zwei &amp; drei")) << plain.toStdString();

    // Both items in one list, and the closing paragraph outside it.
    QList<QTextList*> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Both bullets belong to the same QTextList, so a list already seen is not added again;
        // two separate lists of one item would give size 2.
        if (block.textList() != nullptr && !lists.contains(block.textList())) {
            lists << block.textList();
        }
        if (block.text() == "Schluss") {
            ASSERT_TRUE(block.textList() == nullptr);
        }
    }
    ASSERT_EQ(lists.size(), 1);
    ASSERT_EQ(lists.front()->count(), 2);
}

TEST_F(Help, OpensTopicOwnedByTheWindow) {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);

    QWidget* window = viewer.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isWindow());
    ASSERT_TRUE(window->isVisible());
    // With the game's window as parent the help closes along with it, while being non-modal it
    // leaves the game usable.
    ASSERT_EQ(window->parentWidget(), &owner);
    ASSERT_EQ(window->windowModality(), Qt::NonModal);
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Krimpo-Hilfe – Spielregeln"));
    const QString text = shownText(viewer);
    ASSERT_TRUE(text.contains("Der Computer denkt sich eine Zahl aus.")) << text.toStdString();
    ASSERT_TRUE(text.contains("Pico: richtige Ziffer am falschen Platz"));
    // This sentence belongs to topic 0 and must not appear with topic 1.
    ASSERT_FALSE(text.contains("Siehe Thema 1."));
}

// A screen reader reads the help line by line as the caret moves: the text view takes the
// focus, is named, moves its caret with the arrow keys, and changes no text; Esc closes it.
TEST_F(Help, ReadsLineByLineWithACaretAndClosesWithEsc) {
    write(GameHelp);
    QWidget owner;
    owner.resize(200, 150); // room beside it for the help's full width: no line wraps
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QWidget* window = viewer.window();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* text = window->findChild<QTextBrowser*>();
    ASSERT_TRUE(text);
    ASSERT_EQ(QApplication::focusWidget(), text);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(text);
    ASSERT_TRUE(reader && reader->textInterface());
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Hilfetext"));
    QAccessibleTextInterface* lines = reader->textInterface();
    // Kept to compare with after the typing below.
    const QString before = text->toPlainText();

    // The title, the paragraph and the two items: each Down the next line, in order.
    QStringList read;
    int start = 0;
    int end = 0;
    // Read before any key is pressed, so the caret must begin on the title. start and end are
    // required by the call but not used.
    read << lines->textAtOffset(lines->cursorPosition(), QAccessible::LineBoundary, &start, &end);
    for (int i = 0; i < 3; ++i) {
        const int previous = lines->cursorPosition();
        QTest::keyClick(text, Qt::Key_Down);
        // A caret that stood still would give the same line twice; this tells a stuck caret from a
        // wrong text.
        ASSERT_GT(lines->cursorPosition(), previous) << "Down left the caret at " << previous;
        read << lines->textAtOffset(lines->cursorPosition(), QAccessible::LineBoundary, &start,
                                    &end);
    }
    const QStringList expected = {"Spielregeln", "Der Computer denkt sich eine Zahl aus.",
                                  "Fermi: richtige Ziffer am richtigen Platz",
                                  "Pico: richtige Ziffer am falschen Platz"};
    for (int i = 0; i < expected.size(); ++i) {
        // Trimmed because the text of a line may carry its line break.
        EXPECT_EQ(read[i].trimmed(), expected[i]) << "line " << i;
    }
    // Down went to the last item, index 3, so one Up must land on the first item, index 2.
    QTest::keyClick(text, Qt::Key_Up);
    EXPECT_EQ(lines->textAtOffset(lines->cursorPosition(), QAccessible::LineBoundary, &start, &end)
                  .trimmed(),
              expected[2]);
    // Shift+Down selects; typing changes nothing.
    QTest::keyClick(text, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(text->textCursor().hasSelection());
    // Typed over a selection: in a view that could be edited, the selected line would be replaced,
    // which makes this the stricter trial.
    QTest::keyClicks(text, "xy");
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(text->toPlainText(), before);

    QTest::keyClick(text, Qt::Key_Escape);
    // Esc must close the help alone; the game's window stays.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(owner.isVisible());
}

// Maximised, the help would cover the game: it is turned back, as the main window is.
TEST_F(Help, StaysUnmaximised) {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QWidget* window = viewer.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->setWindowState(Qt::WindowMaximized);
    // The window may be turned back only once events are handled, so the test keeps the event loop
    // running for up to 2 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized(); }, 2000));
}

TEST_F(Help, RaisesTheSameWindowAndReadsAfresh) {
    write(GameHelp);
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    QWidget* first = viewer.window();
    // Closing only hides the window; the same pointer is expected back below, so it must not be
    // deleted on close.
    first->close();
    ASSERT_FALSE(first->isVisible());

    // A different title and text under the same name show that each call reads the file again
    // instead of reusing what it had.
    write("=== 1 Neu\nGeänderter Text.\n");
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    ASSERT_EQ(viewer.window(), first);
    ASSERT_TRUE(first->isVisible());
    ASSERT_EQ(first->windowTitle(), QStringLiteral("Krimpo-Hilfe – Neu"));
    ASSERT_EQ(shownText(viewer), QStringLiteral("Neu\nGeänderter Text."));
    // The old text view must be reused, not left behind under the owner next to a second one.
    ASSERT_EQ(owner.findChildren<QTextBrowser*>().size(), 1);
}

TEST_F(Help, ReportsMissingFileAndTopic) {
    QWidget owner;
    HelpViewer viewer;
    viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
    // Without a file the viewer still opens and gives the reason as its text, rather than failing
    // silently.
    ASSERT_EQ(shownText(viewer), QStringLiteral("Die Hilfedatei „game.HLP“ wurde nicht gefunden."));

    write(GameHelp);
    viewer.help(&owner, "game.HLP", platform::HelpContext, 5);
    ASSERT_EQ(shownText(viewer), QStringLiteral("Das Thema 5 gibt es in „game.HLP“ nicht."));
    // No topic was found, so the title carries no topic name, and none from an earlier call.
    ASSERT_EQ(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe"));

    // Topic 0 exists too.
    viewer.help(&owner, "game.HLP", platform::HelpContext, 0);
    ASSERT_EQ(viewer.window()->windowTitle(), QStringLiteral("Krimpo-Hilfe – Inhalt"));
}

// kind picks what is put under the name game.HLP. shown is either a message beginning with "Die
// Hilfedatei" or, for files that are just acceptable, the topic's title.
struct Unshowable {
    const char* name;
    QString kind;
    QString shown; // the text the viewer shows, or its beginning
};

// Help is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test.
class ReportsFilesItCannotShow : public Help, public testing::WithParamInterface<Unshowable> {};

TEST_P(ReportsFilesItCannotShow, AsTheViewersText) {
    const auto& [name, kind, shown] = GetParam();
    const QByteArray header = "=== 1 Spielregeln\n";
    if (kind == "directory") {
        ASSERT_TRUE(QDir().mkdir("game.HLP"));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally waits for a writer, and none comes here: a viewer
        // that just opened the file would hang.
        ASSERT_EQ(::mkfifo("game.HLP", 0644), 0);
    } else if (kind == "loop") {
        // Each link points at the other, so the name can never be resolved. The link itself
        // exists, and the expected text is that it cannot be read, not that it is missing.
        ASSERT_EQ(::symlink("other", "game.HLP"), 0);
        ASSERT_EQ(::symlink("game.HLP", "other"), 0);
    } else if (kind == "zero") {
        // Endless and without a line break, so neither reading to the end nor reading one line
        // would finish.
        ASSERT_EQ(::symlink("/dev/zero", "game.HLP"), 0);
    } else if (kind == "dangling") {
        // The link exists but its target does not; to the user that is a missing file.
        ASSERT_EQ(::symlink("nowhere", "game.HLP"), 0);
    } else if (kind == "huge") {
        write(header);
        QFile file("game.HLP");
        ASSERT_TRUE(file.resize(300 << 20)); // sparse: one line of 300 MB of zero bytes
    } else if (kind == "long line") {
        // 16385 characters, one more than the longest line accepted in the next case. The file as
        // a whole stays far below the size that is refused, so the line alone decides.
        write(header + QByteArray(16 * 1024 + 1, 'a') + "\n");
    } else if (kind == "longest line") {
        write(header + QByteArray(16 * 1024, 'a') + "\n");
    } else if (kind == "largest" || kind == "too large") {
        QByteArray text = header;
        // Stops at the first size that reaches the goal. With an 18-byte header and 27 bytes a
        // line, "largest" ends at 61443 bytes and "too large" at 66573; the limit lies between
        // them.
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
    // Taken right after the call, so the time covers the viewer's work alone and not the checks.
    const qint64 ms = took.elapsed();
    qInfo("%s: %lld ms", qPrintable(kind), ms);
    ASSERT_TRUE(viewer.window());
    if (shown.startsWith("Die Hilfedatei")) {
        ASSERT_EQ(shownText(viewer), shown);
        // Refusing has to be quick: 300 MB read in full before being turned down would hold the
        // game's window.
        ASSERT_TRUE(ms < 100) << QString::number(ms).toStdString();
    } else {
        // An accepted file is known by the topic's title in the window title; its long text is not
        // compared.
        ASSERT_EQ(viewer.window()->windowTitle(), "Krimpo-Hilfe – " + shown);
    }
}

const QString CannotRead = QStringLiteral("Die Hilfedatei „game.HLP“ kann nicht gelesen werden.");
const QString TooLarge =
    QStringLiteral("Die Hilfedatei „game.HLP“ ist zu groß, um sie anzuzeigen.");

// Pairs such as 16 KB against one byte more, and 60 KB against 65 KB, hold both limits from either
// side.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportsFilesItCannotShow,
    testing::Values(
        Unshowable{"Directory", QStringLiteral("directory"), CannotRead},
        Unshowable{"FIFO", QStringLiteral("fifo"), CannotRead},
        Unshowable{"SymlinkLoop", QStringLiteral("loop"), CannotRead},
        Unshowable{"SymlinkToDevZero", QStringLiteral("zero"), CannotRead},
        Unshowable{"DanglingSymlink", QStringLiteral("dangling"),
                   QStringLiteral("Die Hilfedatei „game.HLP“ wurde nicht gefunden.")},
        Unshowable{"300MBOneLine", QStringLiteral("huge"), TooLarge},
        Unshowable{"ALineOver16KB", QStringLiteral("long line"), TooLarge},
        Unshowable{"ALineOf16KB", QStringLiteral("longest line"), QStringLiteral("Spielregeln")},
        Unshowable{"60KBOfShortLines", QStringLiteral("largest"), QStringLiteral("Spielregeln")},
        Unshowable{"65KBOfShortLines", QStringLiteral("too large"), TooLarge}),
    rows::Name<Unshowable>);

TEST_F(Help, UnreadableFileCannotBeRead) {
    write(GameHelp);
    ASSERT_TRUE(QFile::setPermissions("game.HLP", {}));
    // QTemporaryDir creates its folder for the owner alone. Others may now enter it, so for the
    // child below it is the file's own mode 000 that stops the reading, not the folder.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther));
    const QString expected = QStringLiteral("Die Hilfedatei „game.HLP“ kann nicht gelesen werden.");
    if (::geteuid() != 0) {
        // A process can hold the right to read any file without being root; the mode then means
        // nothing and there is nothing to test.
        if (::access("game.HLP", R_OK) == 0) {
            GTEST_SKIP()
                << "this user reads files of mode 000 (a capability), so none is unreadable";
        }
        QWidget owner;
        HelpViewer viewer;
        viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
        ASSERT_EQ(shownText(viewer), expected);
        return;
    }
    // Root reads everything: the viewer in a child under a user id no one has.
    const pid_t child = ::fork();
    ASSERT_TRUE(child >= 0);
    // The child leaves through _exit, so it runs neither the rest of the tests nor the destructors
    // that would delete the parent's scratch folder. Its exit code is its only report.
    if (child == 0) {
        const uid_t nobody = 54321;
        // The order matters: groups first, then the group id, the user id last, since after giving
        // up root the process may no longer change the others.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(10);
        }
        QWidget owner;
        HelpViewer viewer;
        viewer.help(&owner, "game.HLP", platform::HelpContext, 1);
        ::_exit(viewer.window() && shownText(viewer) == expected ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child exited; one ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0); // 10: cannot change user, 12: another text
}

TEST_F(Help, ClosesWithItsOwner) {
    write(GameHelp);
    // On the heap, so that it can be deleted while the viewer lives on.
    auto* owner = new QWidget;
    owner->show();
    HelpViewer viewer;
    viewer.help(owner, "game.HLP", platform::HelpContext, 1);
    ASSERT_TRUE(viewer.window());
    delete owner;
    // The window went with its parent. The viewer must notice and return null, not a pointer to a
    // deleted widget.
    ASSERT_FALSE(viewer.window());

    // A new owner gets a new window.
    QWidget second;
    viewer.help(&second, "game.HLP", platform::HelpContext, 1);
    ASSERT_TRUE(viewer.window());
    // After losing its window the viewer must still be usable, and the new window must belong to
    // the new owner.
    ASSERT_EQ(viewer.window()->parentWidget(), &second);
}

TEST_F(Help, IgnoresOtherCommands) {
    write(GameHelp);
    QWidget owner;
    HelpViewer viewer;
    // The file and topic 1 both exist, so only the command, 2 instead of HelpContext, can be the
    // reason that no window appears.
    viewer.help(&owner, "game.HLP", 2, 1);
    ASSERT_FALSE(viewer.window());
}

} // namespace
