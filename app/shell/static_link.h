// CStaticLink: a static text that looks and acts like a hyperlink. Blue until
// visited, purple afterwards; a click opens the address (the text itself when
// no address is set) in the default browser, and a failure beeps and leaves
// the colour as it was.
#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

class CStaticLink : public QLabel {
  Q_OBJECT
 public:
  static constexpr QRgb kUnvisited = qRgb(0, 0, 255);
  static constexpr QRgb kVisited = qRgb(128, 0, 128);

  explicit CStaticLink(const QString& text, QWidget* parent = nullptr);

  void SetLink(const QString& address) { m_link = address; }
  QColor Colour() const { return m_colour; }

  // Opens an address; the default asks the desktop. Tests replace it.
  using Opener = std::function<bool(const QUrl&)>;
  void SetOpener(Opener opener) { m_opener = std::move(opener); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ApplyColour();

  QString m_link;  // empty: the control's own text is the address
  QColor m_colour;
  Opener m_opener;
};
