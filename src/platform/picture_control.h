// A control that shows a picture at its own size from the top-left corner and reports mouse
// presses; the window's dials and decorations are built from it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace platform {

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

class PictureControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(bool dial READ isDial WRITE setDial)

  public:
    explicit PictureControl(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);

    QPixmap picture() const;
    void setPicture(const QPixmap& picture);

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

  signals:
    // Every press of the left, right or middle button; the second press of a double click
    // is a press too.
    void mouseDown(platform::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void press(QMouseEvent* event);

    QImage image_;
    bool dial_ = false;
    QString accessibleValue_;
};

} // namespace platform
