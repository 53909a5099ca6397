// What the main frame's rooms share: the command table's row type and the
// status bar's measures. Only the shell's own sources include it.
#pragma once

#include "shell/main_frame.h"

#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QList>
#include <QString>
#include <QStyle>

inline QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Pane 110's width, where the progress indicator sits.
constexpr int kProgressWidth = 215;
// Pane 111 is 6 pixels per column of its text; an empty text counts 20.
constexpr int kStatusPixelsPerColumn = 6;
constexpr int kEmptyStatusColumns = 20;

// Who serves a command. The view and the document keep the handler and the
// enable/check rule of theirs in their own tables; the frame's are in its row.
// Nobody serves the edit and pane keys nor the spare toolbar buttons: they
// stay disabled, and their keys are taken and do nothing.
enum class Server { Frame, View, Document, Nobody };
constexpr QStyle::StandardPixmap kNoImage = QStyle::SP_CustomBase;


struct CMainFrame::FrameCommand {
  UINT id;
  const char* menuText;  // also the text of a shortcut that has no menu entry
  QList<QKeySequence> keys;
  const char* buttonText = nullptr;  // on the toolbar: the button's label
  QStyle::StandardPixmap image = kNoImage;
  Server server = Server::Frame;
  void (CMainFrame::*handler)() = nullptr;       // Server::Frame
  bool (CMainFrame::*enabled)() const = nullptr;  // Server::Frame; null: always
  bool (CMainFrame::*checked)() const = nullptr;  // Server::Frame; null: never
  bool checkable = false;
  // Touches neither the picture, the file nor the settings, and so stays
  // available while other work lets events through.
  bool worksAlongside = false;
};


// A status bar pane whose text is cut short with "…" rather than pushing
// its neighbours: its least width is a few characters, whatever its text,
// so the panes share any width without overlapping. preferred: the width
// it asks for (0: its text's).
class CStatusPane : public QLabel {
 public:
  explicit CStatusPane(QWidget* parent) : QLabel(parent) {}
  void SetPreferredWidth(int width) {
    m_preferred = width;
    updateGeometry();
  }
  QSize sizeHint() const override {
    const QSize text = QLabel::sizeHint();
    return QSize(m_preferred > 0 ? m_preferred : text.width(), text.height());
  }
  QSize minimumSizeHint() const override {
    return QSize(qMin(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("MM…"))),
                 QLabel::minimumSizeHint().height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }

 private:
  int m_preferred = 0;
};
