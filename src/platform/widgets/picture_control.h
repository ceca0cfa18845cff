// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A control that shows a picture at its own size from the top-left corner and reports mouse
// presses; the window's dials and decorations are built from it.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace platform {

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

class PictureControl : public QWidget {
    Q_OBJECT
    // The form names its pictures: BMPs among the program's resources.
    Q_PROPERTY(QString pictureResource READ pictureResource WRITE setPictureResource)
    Q_PROPERTY(bool dial READ isDial WRITE setDial)

  public:
    explicit PictureControl(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);

    QString pictureResource() const { return pictureResource_; }
    void setPictureResource(const QString& name);

    // Replaces the picture by the file's; on a ToolkitError the old picture stays.
    void loadFromFile(const QString& fileName);

    QSize sizeHint() const override;

    // For assistive technology: a dial steps with the left (up) and right (down) button and
    // has a value, the digit it shows, set by its owner; empty while it shows none. A change
    // of value is announced.
    bool isDial() const { return dial_; }
    void setDial(bool dial) { dial_ = dial; }
    QString accessibleValue() const { return accessibleValue_; }
    void setAccessibleValue(const QString& value);

    // The keys a dial takes itself once it has the keyboard focus, as a slider does; only
    // given focus while assistive technology is active (AssistiveKeyboard).
    static bool IsDialKey(int key);

  signals:
    // Every press of the left, right or middle button; the second press of a double click
    // is a press too.
    void mouseDown(platform::MouseButton button);
    // A digit typed on a focused dial: 0 to 9 (Home 0, End 9).
    void digitTyped(int digit);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void press(QMouseEvent* event);

    QImage image_;
    QString pictureResource_;
    bool dial_ = false;
    QString accessibleValue_;
};

} // namespace platform
