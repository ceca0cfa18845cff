// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/bitmap_button.h"

#include "platform/accessibility/accessibility.h"
#include "platform/picture/picture_load.h"

#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace platform {

namespace {

constexpr int CaptionFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

QPixmap MaskBottomLeftColour(const QPixmap& glyph) {
    if (glyph.isNull()) {
        return glyph;
    }
    const QColor transparent = glyph.toImage().pixelColor(0, glyph.height() - 1);
    QPixmap masked = glyph;
    masked.setMask(glyph.createMaskFromColor(transparent, Qt::MaskInColor));
    return masked;
}

} // namespace

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void BitmapButton::setText(const QString& caption) {
    const bool changed = caption != text();
    QAbstractButton::setText(caption);
    setShortcut(QKeySequence());
    updateGeometry();
    // A new caption tells a game began or ended. A screen reader speaks a change of name only
    // on the focused control; elsewhere the caption is announced.
    if (changed && isVisible() && !hasFocus()) {
        Announce(this, QString(caption).remove(u'&'));
    }
}

QChar BitmapButton::accessKey() const {
    const QString caption = text();
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') {
            continue;
        }
        if (caption[i + 1] == u'&') {
            ++i; // "&&" is a literal "&"
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return QChar();
}

void BitmapButton::setGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    maskedGlyph_ = MaskBottomLeftColour(glyph);
    contentChanged();
}

void BitmapButton::setGlyphResource(const QString& name) {
    glyphResource_ = name;
    setGlyph(QPixmap::fromImage(ReadImageResource(name, "bmp")));
}

void BitmapButton::setNumGlyphs(int count) {
    numGlyphs_ = qMax(1, count);
    contentChanged();
}

void BitmapButton::setMargin(int margin) {
    margin_ = margin;
    contentChanged();
}

void BitmapButton::setSpacing(int spacing) {
    spacing_ = spacing;
    contentChanged();
}

void BitmapButton::setIsDefault(bool isDefault) {
    default_ = isDefault;
    update();
}

void BitmapButton::setKind(Kind kind) {
    kind_ = kind;
    if (kind == Help) {
        setText(QString::fromLatin1(HelpCaption));
        setGlyphResource(QString::fromLatin1(HelpGlyphResource));
        setNumGlyphs(2);
    }
}

void BitmapButton::contentChanged() {
    updateGeometry();
    update();
}

QSize BitmapButton::glyphSize() const {
    if (maskedGlyph_.isNull()) {
        return QSize(0, 0);
    }
    return QSize(maskedGlyph_.width() / numGlyphs_, maskedGlyph_.height());
}

BitmapButton::ContentSizes BitmapButton::contentSizes() const {
    ContentSizes sizes;
    sizes.glyph = glyphSize();
    if (!text().isEmpty()) {
        sizes.caption = fontMetrics().size(CaptionFlags, text());
    }
    // The spacing separates two things; alone, either one is placed as if it were the block.
    sizes.gap = sizes.glyph.isEmpty() || sizes.caption.isEmpty() ? 0 : spacing_;
    return sizes;
}

BitmapButton::ContentLayout BitmapButton::contentLayout() const {
    const ContentSizes sizes = contentSizes();
    const int blockWidth = sizes.glyph.width() + sizes.gap + sizes.caption.width();
    const int left = margin_ >= 0 ? margin_ : (width() - blockWidth + 1) / 2;

    ContentLayout layout;
    if (!sizes.glyph.isEmpty()) {
        layout.glyph = QRect(QPoint(left, (height() - sizes.glyph.height() + 1) / 2), sizes.glyph);
    }
    const int captionLeft = left + sizes.glyph.width() + sizes.gap;
    layout.caption =
        QRect(QPoint(captionLeft, (height() - sizes.caption.height() + 1) / 2), sizes.caption);
    return layout;
}

QPixmap BitmapButton::glyphForState() const {
    const QSize size = glyphSize();
    if (size.isEmpty()) {
        return QPixmap();
    }
    const QPixmap first = maskedGlyph_.copy(QRect(QPoint(0, 0), size));
    if (isEnabled()) {
        return first;
    }
    if (numGlyphs_ >= 2) {
        return maskedGlyph_.copy(QRect(QPoint(size.width(), 0), size));
    }
    QStyleOption option;
    option.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, first, &option);
}

QSize BitmapButton::sizeHint() const {
    const ContentSizes sizes = contentSizes();
    const QSize contents(qMax(margin_, 0) + sizes.glyph.width() + sizes.gap + sizes.caption.width(),
                         qMax(sizes.glyph.height(), sizes.caption.height()));
    QStyleOptionButton option;
    option.initFrom(this);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() || isChecked() ? QStyle::State_Sunken : QStyle::State_Raised;
    if (isChecked()) {
        option.state |= QStyle::State_On;
    }
    if (default_) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    ContentLayout layout = contentLayout();
    if (isDown() || isChecked()) {
        const QPoint shift(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        layout.glyph.translate(shift);
        layout.caption.translate(shift);
    }
    // Glyphs are pixel art: at a fractional screen scale keep them sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPixmap glyph = glyphForState();
    if (!glyph.isNull()) {
        painter.drawPixmap(layout.glyph.topLeft(), glyph);
    }
    style()->drawItemText(&painter, layout.caption, CaptionFlags, palette(), isEnabled(), text(),
                          QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace platform
