// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The help files: UTF-8 text in numbered topics.
//
//   === 1 Title of topic 1
//   A paragraph runs over consecutive lines;
//   a blank line ends it.
//
//   - a bullet item, which may also
//     go on over further lines
//   - the next item
//
// A line "=== N Title" (N decimal, from 0) starts topic N; its body runs to the next such line.
// Text before the first header belongs to no topic. When N occurs twice, the first one counts.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace platform {

struct HelpBlock {
    enum class Kind { Paragraph, Bullet };
    Kind kind = Kind::Paragraph;
    QString text;

    friend bool operator==(const HelpBlock&, const HelpBlock&) = default;
};

struct HelpTopic {
    int number = 0;
    QString title;
    std::vector<HelpBlock> blocks;
};

std::optional<HelpTopic> FindHelpTopic(const QString& fileText, int number);

// The topic as HTML for a text browser; everything from the file is escaped, so the file
// cannot inject markup.
QString HelpTopicHtml(const HelpTopic& topic);

} // namespace platform
