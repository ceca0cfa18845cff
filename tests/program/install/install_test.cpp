// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The installed tree, checked as a distribution would: cmake --install into a throwaway
// DESTDIR, the desktop entry and the metainfo through the freedesktop and AppStream
// validators, every run-time file and icon in its place, and the krimpo command starting the
// program in the data folder. debian/ makes the package from the same install.
#include "support/qt_print.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Build = QStringLiteral(KRIMPO_BUILD_DIR);
const QString Assets = QStringLiteral(KRIMPO_ASSETS_DIR);

struct Outcome {
    int code = -1;
    QString output; // standard output and error together
};

Outcome Execute(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                const QString& workingDir = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty()) {
        p.setWorkingDirectory(workingDir);
    }
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(120000)) {
        return {-1, program + QStringLiteral(" did not run: ") + p.errorString()};
    }
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code, QString::fromUtf8(p.readAll())};
}

QString Tool(const char* name, const char* package) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) {
        ADD_FAILURE() << name << " is missing: apt-get install " << package;
    }
    return path;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Key=value" lines of a desktop entry's main group.
QMap<QString, QString> EntryKeys(const QString& path) {
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(Read(path)).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !line.startsWith(u'#')) {
            keys.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return keys;
}

QStringList FilesUnder(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << QDir(dir).relativeFilePath(it.next());
    }
    names.sort();
    return names;
}

// Valid AppStream, without a warning.
void ExpectValidMetainfo(const QString& appstreamcli, const QString& file) {
    const Outcome r = Execute(appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             QStringLiteral("--explain"), file});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("W:"))) << r.output.toStdString();
}

// A cmake --install of this build into a fresh DESTDIR.
class Installed {
  public:
    explicit Installed(const QString& prefix) : prefix_(prefix) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), dir_.path());
        run_ =
            Execute(QStringLiteral(KRIMPO_CMAKE),
                    {QStringLiteral("--install"), Build, QStringLiteral("--prefix"), prefix}, env);
    }
    const Outcome& run() const { return run_; }
    // An installed path, as it lies under DESTDIR.
    QString path(const QString& underPrefix) const {
        return dir_.path() + prefix_ + u'/' + underPrefix;
    }
    QString root() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QString prefix_;
    Outcome run_;
};

const char* const IconSizes[] = {"32", "48", "64", "128", "256"};

TEST(Install, UnderUsrEveryFileIsInPlace) {
    const Installed usr(QStringLiteral("/usr"));
    ASSERT_EQ(usr.run().code, 0) << usr.run().output.toStdString();

    // The run-time files, all of them and nothing else, byte for byte.
    const QString data = usr.path(QStringLiteral("share/games/krimpo"));
    const QString source = Assets + QStringLiteral("/data");
    ASSERT_EQ(FilesUnder(data), FilesUnder(source));
    for (const QString& name : FilesUnder(source)) {
        EXPECT_EQ(Read(data + u'/' + name), Read(source + u'/' + name)) << name.toStdString();
    }

    // The command where Debian keeps games, the program beside the other helpers.
    EXPECT_TRUE(QFileInfo(usr.path(QStringLiteral("games/krimpo"))).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(usr.path(QStringLiteral("bin"))));
    EXPECT_TRUE(QFileInfo(usr.path(QStringLiteral("libexec/krimpo/krimpo"))).isExecutable());
    // Its platform library beside it, under the name the program asks for, and not executable.
    QDir libexec(usr.path(QStringLiteral("libexec/krimpo")));
    const QStringList libraries = libexec.entryList({QStringLiteral("libkrimpo_platform.so*")});
    EXPECT_EQ(libraries, QStringList({QStringLiteral("libkrimpo_platform.so.1"),
                                      QStringLiteral("libkrimpo_platform.so.1.0")}));
    for (const QString& name : libraries) {
        const QFileInfo library(libexec.filePath(name));
        EXPECT_FALSE(library.permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther))
            << name.toStdString();
    }
    EXPECT_TRUE(Read(usr.path(QStringLiteral("share/man/man6/krimpo.6.gz"))).startsWith("\x1f\x8b"))
        << "the manual page, compressed";

    // Every icon size, each the size its folder says; the 32x32 one is the program's .ico.
    const QString icons = usr.path(QStringLiteral("share/icons/hicolor/"));
    for (const char* size : IconSizes) {
        const QString file = icons + QStringLiteral("%1x%1/apps/krimpo.png").arg(size);
        const int n = QString::fromLatin1(size).toInt();
        EXPECT_EQ(QImage(file).size(), QSize(n, n)) << file.toStdString();
        if (n != 32) {
            EXPECT_EQ(Read(file), Read(Assets + QStringLiteral("/form/krimpo-%1.png").arg(size)))
                << size;
        }
    }
    const QImage ico =
        QImage(Assets + QStringLiteral("/form/krimpo.ico")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ico.size(), QSize(32, 32));
    EXPECT_EQ(QImage(icons + QStringLiteral("32x32/apps/krimpo.png"))
                  .convertToFormat(QImage::Format_ARGB32),
              ico);
    EXPECT_EQ(Read(icons + QStringLiteral("scalable/apps/krimpo.svg")),
              Read(Assets + QStringLiteral("/form/krimpo.svg")));

    // The menu entry starts the command in the installed data folder.
    const QString entry = usr.path(QStringLiteral("share/applications/org.krimpo.Krimpo.desktop"));
    const auto keys = EntryKeys(entry);
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), "krimpo");
    EXPECT_EQ(keys.value(QStringLiteral("Path")), "/usr/share/games/krimpo");
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), "krimpo");
    EXPECT_EQ(keys.value(QStringLiteral("Categories")), "Game;LogicGame;");
    EXPECT_FALSE(keys.value(QStringLiteral("Comment[de]")).isEmpty());

    const QString validator = Tool("desktop-file-validate", "desktop-file-utils");
    if (!validator.isEmpty()) {
        const Outcome r = Execute(validator, {entry});
        EXPECT_EQ(r.code, 0) << r.output.toStdString();
        EXPECT_EQ(r.output, "") << "hints or warnings";
    }

    // The metainfo validates and names the installed desktop entry.
    const QString metainfo =
        usr.path(QStringLiteral("share/metainfo/org.krimpo.Krimpo.metainfo.xml"));
    const QString appstream = Tool("appstreamcli", "appstream");
    if (!appstream.isEmpty()) {
        ExpectValidMetainfo(appstream, metainfo);
    }
    const QString xml = QString::fromUtf8(Read(metainfo));
    const auto launchable =
        QRegularExpression(QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>"))
            .match(xml);
    ASSERT_TRUE(launchable.hasMatch()) << xml.toStdString();
    EXPECT_TRUE(QFileInfo::exists(usr.path(QStringLiteral("share/applications/")) +
                                  launchable.captured(1)));
}

TEST(Install, ElsewhereTheCommandGoesToBin) {
    const Installed opt(QStringLiteral("/opt/krimpo"));
    ASSERT_EQ(opt.run().code, 0) << opt.run().output.toStdString();
    EXPECT_TRUE(QFileInfo(opt.path(QStringLiteral("bin/krimpo"))).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(opt.path(QStringLiteral("games"))));
    const auto keys =
        EntryKeys(opt.path(QStringLiteral("share/applications/org.krimpo.Krimpo.desktop")));
    EXPECT_EQ(keys.value(QStringLiteral("Path")), "/opt/krimpo/share/games/krimpo");
    EXPECT_TRUE(QFileInfo(opt.path(QStringLiteral("share/games/krimpo/x.bmp"))).isFile());
}

// The command changes to the data folder and hands its arguments on; a stand-in for the
// program records both. Run through a link too, as a player's own bin folder might hold one.
TEST(Install, CommandStartsTheProgramInTheDataFolder) {
    const Installed usr(QStringLiteral("/usr"));
    ASSERT_EQ(usr.run().code, 0) << usr.run().output.toStdString();
    const QString program = usr.path(QStringLiteral("libexec/krimpo/krimpo"));
    const QString record = usr.root() + QStringLiteral("/record");
    ASSERT_TRUE(QFile::remove(program));
    {
        QFile stub(program);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(QStringLiteral("#!/bin/sh\n{ pwd; for a; do echo \"[$a]\"; done; } > '%1'\n")
                       .arg(record)
                       .toUtf8());
        stub.setPermissions(stub.permissions() | QFile::ExeOwner);
    }
    const QString command = usr.path(QStringLiteral("games/krimpo"));
    const QString link = usr.root() + QStringLiteral("/elsewhere/krimpo");
    ASSERT_TRUE(QDir().mkpath(usr.root() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(command, link));
    const QString expected = QDir(usr.path(QStringLiteral("share/games/krimpo"))).canonicalPath() +
                             QStringLiteral("\n[two words]\n[x]\n");

    for (const QString& start : {command, link}) {
        QFile::remove(record);
        const Outcome r = Execute(start, {QStringLiteral("two words"), QStringLiteral("x")},
                                  QProcessEnvironment::systemEnvironment(), QDir::tempPath());
        EXPECT_EQ(r.code, 0) << r.output.toStdString();
        EXPECT_EQ(QString::fromUtf8(Read(record)), expected) << start.toStdString();
    }
}

// The installed command started with no display at all, as from a text console: the
// program's one line and exit code 1 come through the command unchanged.
TEST(Install, CommandWithoutDisplaySaysSoInOneLine) {
    const Installed usr(QStringLiteral("/usr"));
    ASSERT_EQ(usr.run().code, 0) << usr.run().output.toStdString();
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        env.remove(QString::fromLatin1(name));
    }
    const Outcome r = Execute(usr.path(QStringLiteral("games/krimpo")), {}, env, QDir::tempPath());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.toStdString(), "krimpo: no display (neither DISPLAY nor WAYLAND_DISPLAY is "
                                      "set); start the game from a desktop session\n");
}

// The metainfo names a homepage and a screenshot only when their addresses are configured (a
// catalogue fetches them), stays valid AppStream with either, and escapes them for XML.
TEST(Metainfo, NamesAddressesOnlyWhenConfigured) {
    const QString appstream = Tool("appstreamcli", "appstream");
    if (appstream.isEmpty()) {
        return;
    }
    const QString packaging = QStringLiteral(KRIMPO_PACKAGING_DIR);
    struct Case {
        const char* homepage;
        const char* screenshot;
    };
    const Case cases[] = {
        {"", ""},
        {"https://krimpo.example/", ""},
        {"", "https://krimpo.example/shot.png"},
        {"https://krimpo.example/?lang=de&v=1", "https://krimpo.example/shot.png?a=1&b=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("homepage '") + c.homepage + "', screenshot '" + c.screenshot +
                     "'");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("org.krimpo.Krimpo.metainfo.xml"));
        const Outcome made =
            Execute(QStringLiteral(KRIMPO_CMAKE),
                    {QStringLiteral("-DTEMPLATE=") + packaging +
                         QStringLiteral("/org.krimpo.Krimpo.metainfo.xml"),
                     QStringLiteral("-DOUTPUT=") + out, QStringLiteral("-DVERSION=" KRIMPO_VERSION),
                     QStringLiteral("-DHOMEPAGE=") + QString::fromLatin1(c.homepage),
                     QStringLiteral("-DSCREENSHOT_URL=") + QString::fromLatin1(c.screenshot),
                     QStringLiteral("-P"), packaging + QStringLiteral("/metainfo.cmake")});
        ASSERT_EQ(made.code, 0) << made.output.toStdString();

        ExpectValidMetainfo(appstream, out);

        const QString xml = QString::fromUtf8(Read(out));
        EXPECT_FALSE(xml.contains(u'@')) << "a placeholder left: " << xml.toStdString();
        auto escaped = [](const char* url) {
            return QString::fromLatin1(url).replace(u'&', QStringLiteral("&amp;"));
        };
        EXPECT_EQ(xml.count(QStringLiteral("<url type=\"homepage\">")), *c.homepage ? 1 : 0);
        EXPECT_EQ(xml.count(QStringLiteral("<screenshots>")), *c.screenshot ? 1 : 0);
        if (*c.homepage) {
            EXPECT_TRUE(xml.contains(QStringLiteral(">%1</url>").arg(escaped(c.homepage))));
        }
        if (*c.screenshot) {
            EXPECT_TRUE(
                xml.contains(QStringLiteral("<image>%1</image>").arg(escaped(c.screenshot))));
        }
    }
}

} // namespace
