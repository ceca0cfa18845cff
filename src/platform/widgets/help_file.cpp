// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/help_file.h"

#include <QRegularExpression>

namespace platform {

namespace {

struct Header {
    std::optional<int> number; // empty when the numeral does not fit an int
    QString title;
};

std::optional<Header> ParseHeader(const QString& line) {
    static const QRegularExpression pattern(QStringLiteral(R"(^===\s+(\d+)(?:\s+(.*?))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    Header header;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    if (ok) {
        header.number = number;
    }
    header.title = match.captured(2);
    return header;
}

void AppendBodyLine(std::vector<HelpBlock>& blocks, bool& blockOpen, const QString& line) {
    const QString text = line.trimmed();
    if (text.isEmpty()) {
        blockOpen = false;
    } else if (text.startsWith(QLatin1String("- "))) {
        blocks.push_back({HelpBlock::Kind::Bullet, text.mid(2).trimmed()});
        blockOpen = true;
    } else if (blockOpen) {
        blocks.back().text += u' ' + text;
    } else {
        blocks.push_back({HelpBlock::Kind::Paragraph, text});
        blockOpen = true;
    }
}

} // namespace

std::optional<HelpTopic> FindHelpTopic(const QString& fileText, int number) {
    QString text = fileText;
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    std::optional<HelpTopic> topic;
    bool blockOpen = false;
    for (const QString& line : text.split(u'\n')) {
        if (const auto header = ParseHeader(line)) {
            if (topic) {
                break;
            }
            if (header->number == number) {
                topic = HelpTopic{number, header->title, {}};
            }
            continue;
        }
        if (topic) {
            AppendBodyLine(topic->blocks, blockOpen, line);
        }
    }
    return topic;
}

QString HelpTopicHtml(const HelpTopic& topic) {
    QString html = QStringLiteral("<html><body>");
    if (!topic.title.isEmpty()) {
        html += QStringLiteral("<h2>%1</h2>").arg(topic.title.toHtmlEscaped());
    }
    bool inList = false;
    for (const HelpBlock& block : topic.blocks) {
        const bool bullet = block.kind == HelpBlock::Kind::Bullet;
        if (bullet != inList) {
            html += bullet ? QStringLiteral("<ul>") : QStringLiteral("</ul>");
            inList = bullet;
        }
        const QString escaped = block.text.toHtmlEscaped();
        html += bullet ? QStringLiteral("<li>%1</li>").arg(escaped)
                       : QStringLiteral("<p>%1</p>").arg(escaped);
    }
    if (inList) {
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace platform
