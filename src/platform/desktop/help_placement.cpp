// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/help_placement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace platform {

namespace {

// Tries the four sides of a rectangle that must stay free and returns the first frame that fits.
// RoomOn cuts out the free strip on a side, Preference orders the sides, Fit sizes and places a
// frame in a strip, and Around joins the three. HelpFrame runs this around the whole game, then
// around the controls, and loosens the size limit last.
enum class Side { Left, Right, Above, Below };

// The part of the area on that side of `keep`.
QRect RoomOn(Side side, const QRect& area, const QRect& keep) {
    switch (side) {
    case Side::Left:
        // QRect's right() and bottom() are the last pixels inside, hence the steps of one here and
        // below. A `keep` flush with the area's left edge leaves an empty room.
        return QRect(area.topLeft(), QPoint(keep.left() - 1, area.bottom())) & area;
    case Side::Right:
        return QRect(QPoint(keep.right() + 1, area.top()), area.bottomRight()) & area;
    case Side::Above:
        return QRect(area.topLeft(), QPoint(area.right(), keep.top() - 1)) & area;
    case Side::Below:
        return QRect(QPoint(area.left(), keep.bottom() + 1), area.bottomRight()) & area;
    }
    return {};
}

// The frame in the room, next to `keep` and aligned with `align` as far as the room allows;
// none where the room is smaller than `smallest`.
std::optional<QRect> Fit(Side side, const QRect& room, const QRect& keep, const QRect& align,
                         QSize preferred, QSize smallest) {
    if (room.width() < smallest.width() || room.height() < smallest.height()) {
        return std::nullopt;
    }
    // Each dimension is cut separately: 500x700 in a room of 400x900 becomes 400x700.
    const QSize size = preferred.boundedTo(room.size());
    const auto clampTo = [](int want, int low, int high) { return std::clamp(want, low, high); };
    QRect frame(QPoint(), size);
    switch (side) {
    case Side::Left:
    case Side::Right:
        frame.moveLeft(side == Side::Right ? keep.right() + 1 : keep.left() - size.width());
        // With a room from 0 to 1079 and a height of 400, the top may be at most 680, so an
        // `align` top of 900 moves up to 680. The size was bounded by the room, which keeps low
        // from exceeding high, as std::clamp requires.
        frame.moveTop(clampTo(align.top(), room.top(), room.bottom() + 1 - size.height()));
        break;
    case Side::Above:
    case Side::Below:
        frame.moveTop(side == Side::Below ? keep.bottom() + 1 : keep.top() - size.height());
        frame.moveLeft(clampTo(align.left(), room.left(), room.right() + 1 - size.width()));
        break;
    }
    return frame;
}

// Both horizontal sides come before the vertical ones, however much room those have; ties go to
// right and below.
std::array<Side, 4> Preference(const QRect& area, const QRect& keep) {
    const bool rightFirst =
        RoomOn(Side::Right, area, keep).width() >= RoomOn(Side::Left, area, keep).width();
    const bool belowFirst =
        RoomOn(Side::Below, area, keep).height() >= RoomOn(Side::Above, area, keep).height();
    return {rightFirst ? Side::Right : Side::Left, rightFirst ? Side::Left : Side::Right,
            belowFirst ? Side::Below : Side::Above, belowFirst ? Side::Above : Side::Below};
}

std::optional<QRect> Around(const QRect& area, const QRect& keep, const QRect& align,
                            QSize preferred, QSize smallest) {
    for (const Side side : Preference(area, keep)) {
        if (auto frame = Fit(side, RoomOn(side, area, keep), keep, align, preferred, smallest)) {
            return frame;
        }
    }
    return std::nullopt;
}

} // namespace

QRect HelpFrame(const QRect& area, const QRect& game, const QRect& controls, QSize preferred,
                QSize smallest) {
    if (auto frame = Around(area, game, game, preferred, smallest)) {
        return *frame;
    }
    // The frame may now cover the game's display, but still lines up with the game's edges.
    if (auto frame = Around(area, controls, game, preferred, smallest)) {
        return *frame;
    }
    // Nothing leaves the controls free at a size that reads: the largest room beside them.
    std::optional<QRect> best;
    for (const Side side : Preference(area, controls)) {
        const auto frame =
            Fit(side, RoomOn(side, area, controls), controls, game, preferred, QSize(1, 1));
        // Compares the areas of the fitted frames, not of the rooms; on a tie the earlier side in
        // the preference stays. The 1x1 minimum only rules out empty rooms.
        if (frame && (!best || frame->width() * frame->height() > best->width() * best->height())) {
            best = frame;
        }
    }
    if (best) {
        return *best;
    }
    // Reached when the controls leave no room on any side: centred on the area, over them.
    QRect frame(QPoint(), preferred.boundedTo(area.size()));
    frame.moveCenter(area.center());
    return frame;
}

} // namespace platform
