/*
 * A left click hands the address to the opener, and a true result moves the colour to the visited
 * one through the palette.
 */
#include "shell/static_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>

CStaticLink::CStaticLink(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_colour(kUnvisited), m_opener(&QDesktopServices::openUrl) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
  // Plain text keeps markup characters in the caption literal, as the caption may itself be the
  // address.
  setTextFormat(Qt::PlainText);
  ApplyColour();
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  const QString address = m_link.isEmpty() ? text() : m_link;
  if (address.isEmpty()) return;
  if (!m_opener(QUrl(address))) {
    QApplication::beep();
    return;
  }
  m_colour = QColor(kVisited);
  ApplyColour();
}

void CStaticLink::ApplyColour() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, m_colour);
  setPalette(p);
  update();
}
