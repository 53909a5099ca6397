/*
 * Builds the About box from nested layouts and supplies the home page address and icon that the
 * menu command and application start-up also use.
 */
#include "shell/about_dialog.h"

#include "shell/static_link.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QString HomePageAddress() { return QStringLiteral(LUMISAN_HOME_PAGE); }

QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons"));
  // Each file adds one size, so QIcon can pick the best match for a request; an empty folder
  // leaves a null icon.
  for (const QString& file : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(file));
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
  // The row, with the text column inside it, had no parent until now; adding it here hands
  // ownership to the dialog's layout.
  layout->addLayout(row);
  layout->addWidget(buttons);
}
