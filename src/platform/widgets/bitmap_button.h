// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A push button with a glyph left of its caption. The caption's "&" marks its access letter,
// which is always drawn underlined; the button registers no shortcut for it, because the
// window handles access keys itself (they must not act during a pause).
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace platform {

class BitmapButton : public QAbstractButton {
    Q_OBJECT
    // Redeclared so that setting the caption by property name skips the mnemonic shortcut too.
    Q_PROPERTY(QString text READ text WRITE setText)
    // The form names its glyphs: BMPs among the program's resources.
    Q_PROPERTY(QString glyphResource READ glyphResource WRITE setGlyphResource)
    Q_PROPERTY(int numGlyphs READ numGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(int margin READ margin WRITE setMargin)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(bool isDefault READ isDefault WRITE setIsDefault)
    Q_PROPERTY(Kind kind READ kind WRITE setKind)

  public:
    enum Kind { Custom, Help };
    Q_ENUM(Kind)

    static constexpr const char* HelpCaption = "&Hilfe";
    static constexpr const char* HelpGlyphResource = ":/form/help.bmp";

    explicit BitmapButton(QWidget* parent = nullptr);

    // Hides QAbstractButton::setText, which would register Alt+letter as a shortcut. text()
    // keeps returning the caption with its "&".
    void setText(const QString& caption);

    // The letter after a single "&", upper-cased; null when the caption has none.
    QChar accessKey() const;

    // numGlyphs images of equal width side by side: the first while enabled, the second
    // while disabled. The colour of the bottom-left pixel is transparent.
    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap& glyph);
    QString glyphResource() const { return glyphResource_; }
    void setGlyphResource(const QString& name);
    int numGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int count);

    // Pixels from the left edge to the glyph; -1 centres glyph, spacing and caption as one.
    int margin() const { return margin_; }
    void setMargin(int margin);
    // Pixels between glyph and caption.
    int spacing() const { return spacing_; }
    void setSpacing(int spacing);

    // Only drawn here; the window decides what Enter presses.
    bool isDefault() const { return default_; }
    void setIsDefault(bool isDefault);

    // Help supplies the caption "&Hilfe" and the help glyph (none if the resource is absent).
    Kind kind() const { return kind_; }
    void setKind(Kind kind);

    // Where glyph and caption go while the button is up (a pressed button shifts them by
    // the style's offset). The glyph rectangle is empty without a glyph.
    struct ContentLayout {
        QRect glyph;
        QRect caption;
    };
    ContentLayout contentLayout() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct ContentSizes {
        QSize glyph{0, 0};
        QSize caption{0, 0};
        int gap = 0;
    };
    QSize glyphSize() const;
    ContentSizes contentSizes() const;
    QPixmap glyphForState() const;
    void contentChanged();

    QPixmap glyph_;
    QString glyphResource_;
    QPixmap maskedGlyph_;
    int numGlyphs_ = 1;
    int margin_ = -1;
    int spacing_ = 4;
    bool default_ = false;
    Kind kind_ = Custom;
};

} // namespace platform
