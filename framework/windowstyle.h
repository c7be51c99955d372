// The look every window of the program is drawn in.
#pragma once

#include <QProxyStyle>

// The platform's own style, with the two pieces it would read from image
// files drawn here instead: a group box's frame and the arrow of a menu bar
// with no room for all its menus. Reading the first image file loads every
// image format plugin Qt has, and the main window shows both pieces before
// it has any picture to read.
class TWindowStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
