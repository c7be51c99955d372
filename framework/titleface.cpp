/*
 * Caches the title font, asking the platform again only when the application instance differs from
 * the one last asked.
 */
#include "framework/titleface.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>

QFont WindowTitleFace() {
  static QPointer<QCoreApplication> askedOf;
  static QFont face;
  if (askedOf.isNull() || askedOf != QCoreApplication::instance()) {
    face = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    askedOf = QCoreApplication::instance();
  }
  return face;
}
