#include "framework/windowstyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace {

// Two chevrons pointing the way the hidden menus lie: right for a bar laid
// out in a row, down for one in a column.
QIcon MoreMenusArrow(bool horizontal, const QColor& colour) {
  constexpr int kSide = 16;
  QPixmap picture(kSide, kSide);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 1.5));
  if (!horizontal) {
    painter.translate(kSide, 0);
    painter.rotate(90);
  }
  for (const int left : {4, 9}) {
    QPainterPath chevron;
    chevron.moveTo(left, 4);
    chevron.lineTo(left + 3, 8);
    chevron.lineTo(left, 12);
    painter.drawPath(chevron);
  }
  return QIcon(picture);
}

// The frame starts below the title, whose line is as tall as its text or
// its check box; a box with neither keeps only a small gap above.
int GroupBoxTopMargin(const QStyle& style, const QStyleOption& option, const QWidget* widget) {
  constexpr int kGap = 2;
  const auto* box = qobject_cast<const QGroupBox*>(widget);
  if (box && !box->isCheckable() && box->title().isEmpty()) return kGap;
  return std::max(style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, widget),
                  option.fontMetrics.height()) +
         kGap;
}

// A rounded frame with a light inner edge, as the platform's style draws it.
void DrawGroupBoxFrame(const QRect& frame, const QPalette& palette, QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(palette.window().color().lighter(108));
  painter.drawRoundedRect(QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
  painter.setPen(palette.window().color().darker(140));
  painter.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  painter.restore();
}

}  // namespace

QIcon TWindowStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
    const QPalette palette = widget ? widget->palette() : option ? option->palette : standardPalette();
    return MoreMenusArrow(icon == SP_ToolBarHorizontalExtensionButton, palette.color(QPalette::ButtonText));
  }
  return QProxyStyle::standardIcon(icon, option, widget);
}

void TWindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  if (element == PE_FrameGroupBox && option && painter) {
    DrawGroupBoxFrame(option->rect.adjusted(0, GroupBoxTopMargin(*this, *option, widget), 0, 0), option->palette,
                      *painter);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}
