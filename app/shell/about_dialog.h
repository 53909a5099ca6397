// The About box: icon, name, version, company line and the home page link.
#pragma once

#include <QDialog>
#include <QIcon>

class CStaticLink;

class CAboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDialog(QWidget* parent = nullptr);
  CStaticLink* Link() const { return m_link; }

 private:
  CStaticLink* m_link;
};

// The home page address, a setting of the build.
QString HomePageAddress();
// The program's icon, as installed in the icon theme: a dark frame with one
// hot pixel circled in red, the way the program marks defects.
QIcon ProgramIcon();
