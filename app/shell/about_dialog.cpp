#include "shell/about_dialog.h"

#include "shell/static_link.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QString HomePageAddress() { return QStringLiteral(LUMISAN_HOME_PAGE); }

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(24, 24, 32));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size * 0.5, size * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, size / 16.0, size / 16.0);
    painter.setPen(QPen(QColor(255, 0, 0), qMax(1.0, size / 16.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, size * 0.3, size * 0.3);
    icon.addPixmap(pixmap);
  }
  return icon;
}

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Lumisanのバージョン情報"));
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(32));
  auto* text = new QVBoxLayout;
  text->addWidget(new QLabel("Lumisan", this));
  text->addWidget(new QLabel("Version 1.0", this));
  text->addWidget(new QLabel(QString::fromUtf8(LUMISAN_COMPANY_LINE), this));
  m_link = new CStaticLink(HomePageAddress(), this);
  m_link->setObjectName("link1016");
  text->addWidget(m_link);

  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addLayout(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
}
