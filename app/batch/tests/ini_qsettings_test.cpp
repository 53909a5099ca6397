// The settings file as the desktop shell's QSettings writes and reads it:
// what one side writes, the other reads back unchanged.
#include "batch/ini_profile.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

namespace {

// The octal \001 ends after three digits, so the B that follows is not drawn into the escape as it
// would be after \x01.
const char* const kTexts[] = {"Original", "S40-480x360", "Canon EOS 10D-3072x2048", " lead", "trail ",
                              "/home/u/dark, frame;x=1 \"q\" \\b.jpg", "@start", "a\tb\nc", "ctl\001BEEF",
                              "原本フォルダ", ""};

TEST(IniProfileAndQSettings, ReadWhatTheOtherWrote) {
  CTempFolder temp;
  const QString qtFile = QString::fromStdString(temp.File("qt.conf"));
  {
    // The block ends the QSettings object, whose destructor writes the file, before the profile
    // loads it.
    QSettings qt(qtFile, QSettings::IniFormat);
    int i = 0;
    for (const char* text : kTexts) qt.setValue(QString("Texts/t%1").arg(i++), QString::fromUtf8(text));
    qt.setValue("Save/m_nJpegQuality", 70);
    qt.setValue("Settings/m_nMethod", -1);
  }
  CIniProfile ours;
  ASSERT_TRUE(ours.Load(CString(temp.File("qt.conf"))));
  int i = 0;
  for (const char* text : kTexts) {
    // The default "missing" tells a key that was not found from the stored empty string at the end
    // of the list.
    EXPECT_EQ(ours.GetProfileString("Texts", CString::Formatted("t%d", i++), "missing"), text);
  }
  EXPECT_EQ(ours.GetProfileInt("Save", "m_nJpegQuality", 0), 70);
  EXPECT_EQ(ours.GetProfileInt("Settings", "m_nMethod", 0), -1);

  // Back the other way, through our writer into a file QSettings reads.
  CIniProfile written;
  // The file does not exist yet; loading it gives an empty profile and sets the path that Save
  // writes to.
  ASSERT_TRUE(written.Load(CString(temp.File("ours.conf"))));
  i = 0;
  for (const char* text : kTexts) written.WriteProfileString("Texts", CString::Formatted("t%d", i++), text);
  written.WriteProfileInt("Save", "m_nJpegQuality", 33);
  ASSERT_TRUE(written.Save());
  // Opened only after Save, because QSettings reads the file when it is constructed.
  QSettings qt(QString::fromStdString(temp.File("ours.conf")), QSettings::IniFormat);
  ASSERT_EQ(qt.status(), QSettings::NoError);
  i = 0;
  for (const char* text : kTexts)
    EXPECT_EQ(qt.value(QString("Texts/t%1").arg(i++)).toString().toStdString(), text);
  EXPECT_EQ(qt.value("Save/m_nJpegQuality").toInt(), 33);
}

}  // namespace
