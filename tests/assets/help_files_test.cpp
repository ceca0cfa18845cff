// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The help files: their structure and content.
#include "assets/media_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace media;
namespace fs = std::filesystem;

// --- the help files ----------------------------------------------------------------------

struct Topic {
    std::string title;
    std::string text; // body lines joined with spaces
    // List items count as paragraphs of their own.
    int paragraphs = 0;
};

// Parses the help format, collecting every deviation from it in `problems`.
std::map<int, Topic> ParseHelp(const std::string& content, std::vector<std::string>& problems) {
    std::map<int, Topic> topics;
    // The number has no leading zero, single spaces separate the parts, and the title starts with
    // a visible character. "=== 1 Tipps" matches; "=== 01 Tipps" and "===  1 Tipps" don't.
    static const std::regex header(R"(^=== (0|[1-9][0-9]*) (\S.*)$)");
    std::istringstream in(content);
    std::string line;
    Topic* current = nullptr;
    bool inParagraph = false;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // The CR is reported once and then removed; left in place, it would keep a blank line from
        // counting as empty and so from ending a paragraph.
        if (!line.empty() && line.back() == '\r') {
            problems.push_back("line " + std::to_string(lineNo) + " ends in CR");
            line.pop_back();
        }
        std::smatch m;
        // Any line starting with "===" is meant as a header. A broken one is reported and skipped
        // without changing the current topic, so the lines after it are added to the topic before.
        if (line.rfind("===", 0) == 0) {
            if (!std::regex_match(line, m, header)) {
                problems.push_back("line " + std::to_string(lineNo) +
                                   " is a broken header: " + line);
                continue;
            }
            const int number = std::stoi(m[1]);
            if (topics.count(number)) {
                problems.push_back("topic " + std::to_string(number) + " appears twice");
            }
            // The pointer stays valid while further topics are inserted, because a std::map
            // doesn't move its elements. For a repeated number the title is replaced, while text
            // and paragraph count carry on from the first occurrence.
            current = &topics[number];
            current->title = m[2];
            inParagraph = false;
            continue;
        }
        if (!current) {
            continue; // before the first header
        }
        if (line.empty()) {
            inParagraph = false;
            continue;
        }
        // A paragraph starts at the first line after a gap or header, and at each "- " line. An
        // introduction followed directly by two items therefore counts as three; a wrapped line
        // adds nothing.
        if (!inParagraph || line.rfind("- ", 0) == 0) {
            ++current->paragraphs;
            inParagraph = true;
        }
        // The space lets a phrase such as "keinen Versuch" be found even where the file breaks the
        // line between its words.
        current->text += line + " ";
    }
    return topics;
}

struct ExpectedHelpTopic {
    std::string file;
    int topic;
    std::string title;
    // Exact, case-sensitive pieces of text that the topic's body must contain; the title is not
    // searched.
    std::vector<std::string> mentions;
};

void PrintTo(const ExpectedHelpTopic& want, std::ostream* os) {
    *os << want.file << " topic " << want.topic;
}

class HelpTest : public ::testing::TestWithParam<ExpectedHelpTopic> {};

TEST_P(HelpTest, TopicExistsAndCoversItsSubject) {
    const ExpectedHelpTopic& want = GetParam();
    const Bytes bytes = ReadFile(Assets / "data" / want.file);
    ASSERT_FALSE(bytes.empty()) << want.file;
    const std::string content(bytes.begin(), bytes.end());
    const QByteArray raw = QByteArray::fromStdString(content);
    // Decoding replaces invalid bytes with U+FFFD, so encoding again gives different bytes. A
    // replacement character already stored in the file would survive this round trip, hence the
    // second check.
    EXPECT_EQ(QString::fromUtf8(raw).toUtf8(), raw) << "not valid UTF-8";
    EXPECT_FALSE(QString::fromUtf8(raw).contains(QChar::ReplacementCharacter));

    std::vector<std::string> problems;
    const auto topics = ParseHelp(content, problems);
    // Each deviation becomes a failure of its own, and the test goes on, so one run shows them
    // all.
    for (const std::string& p : problems) {
        ADD_FAILURE() << want.file << ": " << p;
    }
    // Must stop the test here, since at() throws for a missing topic.
    ASSERT_TRUE(topics.count(want.topic)) << want.file << " lacks topic " << want.topic;
    const Topic& topic = topics.at(want.topic);
    EXPECT_EQ(topic.title, want.title);
    EXPECT_GE(topic.paragraphs, 2);
    for (const std::string& word : want.mentions) {
        EXPECT_NE(topic.text.find(word), std::string::npos)
            << want.file << " topic " << want.topic << " does not mention " << word;
    }
    // The contents page names every other topic of its file.
    if (want.topic == 0) {
        // Taken from the parsed file and not from the expected list, so a newly added topic must
        // be entered in the contents too.
        for (const auto& [number, other] : topics) {
            if (number != 0) {
                EXPECT_NE(topic.text.find(other.title), std::string::npos)
                    << "contents do not list " << other.title;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, HelpTest,
    ::testing::Values(
        ExpectedHelpTopic{"game.HLP", 0, "Inhalt", {"Spielregeln"}},
        ExpectedHelpTopic{"game.HLP",
                          1,
                          "Spielregeln",
                          {"dreistellige", "verschieden", "0", "Linke Maustaste",
                           "Rechte Maustaste", "Mittlere Maustaste", "„Raten“", "„Fermi“", "„Pico“",
                           "„KRIMPO !“", "neun", "keinen Versuch", "verrät", "„Starten“"}},
        ExpectedHelpTopic{"game.HLP", 2, "Tipps", {"Fermi", "Pico"}},
        ExpectedHelpTopic{"krimpo.hlp",
                          0,
                          "Krimpo",
                          {"Starten", "Raten", "Hilfe", "Exit", "höchstens", "game.HLP"}}),
    [](const ::testing::TestParamInfo<ExpectedHelpTopic>& info) {
        // The stem and the number make the name: topic 1 of "game.HLP" becomes "game_1". The stem
        // is needed because both files have a topic 0.
        return info.param.file.substr(0, info.param.file.find('.')) + "_" +
               std::to_string(info.param.topic);
    });

} // namespace
