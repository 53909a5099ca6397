// The manual page and the help page against what the program really offers:
// every option of the command line's tables and every command, key and bar of
// the window, as the window builds them.
#include "batch/batch_options.h"
#include "core/testing/temp_folder.h"
#include "shell/lumisan_app.h"
#include "shell/main_frame.h"
#include "shell/qsettings_profile.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// name stands in text as a word of its own ("--dark" is not in "--darker").
bool NamesWord(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool before = at == 0 || !IsNameChar(text[at - 1]);
    const bool after = at + name.size() == text.size() || !IsNameChar(text[at + name.size()]);
    if (before && after) return true;
  }
  return false;
}

// The manual page's tag lines (the line after each .TP), without font
// macros, quotes and escapes: ".BR \-o \", \" \-\-output" gives "-o ,  --output".
std::vector<std::string> ManTags(const std::string& man) {
  std::vector<std::string> tags;
  std::istringstream lines(man);
  bool tagNext = false;
  for (std::string line; std::getline(lines, line);) {
    if (tagNext) {
      if (line.rfind('.', 0) == 0) line.erase(0, line.find(' ') == std::string::npos ? line.size() : line.find(' ') + 1);
      std::string clean;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) {
          clean += '-';
          ++i;
        } else if (line.compare(i, 2, "\\f") == 0) {
          i += 2;
        } else if (line[i] != '"') {
          clean += line[i];
        }
      }
      tags.push_back(clean);
    }
    tagNext = line.rfind(".TP", 0) == 0;
  }
  return tags;
}

// The keys the manual page lists: each tag line split at ", ".
std::set<std::string> ManKeys(const std::vector<std::string>& tags) {
  std::set<std::string> keys;
  for (const std::string& tag : tags) {
    std::size_t start = 0;
    for (std::size_t comma; (comma = tag.find(", ", start)) != std::string::npos; start = comma + 2)
      keys.insert(tag.substr(start, comma - start));
    keys.insert(tag.substr(start));
  }
  return keys;
}

// The keys the help page shows: runs of <kbd>X</kbd>+<kbd>Y</kbd> as
// "X+Y"; "テンキーの" (the keypad's) before a run makes it "Num+X".
std::set<std::string> HelpKeys(const std::string& html) {
  std::set<std::string> keys;
  const std::string open = "<kbd>", close = "</kbd>", keypad = "テンキーの";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    std::string key;
    std::size_t before = at;
    while (before > 0 && html[before - 1] == ' ') --before;
    if (before >= keypad.size() && html.compare(before - keypad.size(), keypad.size(), keypad) == 0) key = "Num+";
    for (;;) {
      const std::size_t end = html.find(close, at);
      if (end == std::string::npos) return keys;
      key += html.substr(at + open.size(), end - at - open.size());
      at = end + close.size();
      if (html.compare(at, 1 + open.size(), "+" + open) != 0) break;
      key += '+';
      ++at;
    }
    keys.insert(key);
  }
  return keys;
}

// A menu text as the documents name it: "開く(&O)..." is "開く".
std::string CommandName(QString text) {
  text.remove(QRegularExpression("\\(&.\\)")).remove("...").remove('&');
  const qsizetype key = text.indexOf('(');  // "ヘルプの表示(F1)"
  if (key > 0) text.truncate(key);
  return text.trimmed().toStdString();
}

struct WindowOffer {
  std::set<std::string> commands;  // menus, their entries and the bars
  std::set<std::string> keys;      // as Qt writes them: "Ctrl+Shift+S", "Num+/"
};

WindowOffer WhatTheWindowOffers() {
  CQSettingsProfile profile;
  CRecentFileList recent(&profile);
  CMainFrame frame(&profile, &recent);
  WindowOffer offer;
  for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
    offer.commands.insert(CommandName(menu->title()));
    for (QAction* action : menu->actions())
      if (action->data().isValid()) offer.commands.insert(CommandName(action->text()));
  }
  for (QToolBar* bar : frame.findChildren<QToolBar*>()) offer.commands.insert(bar->windowTitle().toStdString());
  for (QAction* action : frame.findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts())
      offer.keys.insert(key.toString(QKeySequence::PortableText).toStdString());
  EXPECT_GT(offer.commands.size(), 20u);
  EXPECT_GT(offer.keys.size(), 10u);
  return offer;
}

class Documents : public ::testing::Test {
 protected:
  const std::string man = ReadText(LUMISAN_MAN_PAGE);
  const std::string help = ReadText(LUMISAN_HELP_PAGE);
  const std::vector<std::string> manTags = ManTags(man);

  bool ManTagNames(const std::string& name) const {
    for (const std::string& tag : manTags)
      if (NamesWord(tag, name)) return true;
    return false;
  }
};

TEST_F(Documents, NameEveryOptionOfTheCommandLine) {
  for (const auto& table : {ProgramOptionTable(), BatchOptionTable()})
    for (const CommandLineOption& option : table)
      for (const char* name : {option.shortName, option.longName}) {
        if (!name) continue;
        EXPECT_TRUE(ManTagNames(name)) << name << " has no entry in the manual page's options";
        EXPECT_TRUE(NamesWord(help, name)) << name << " is not in the help page";
      }
}

TEST_F(Documents, NameEveryCommandKeyAndBarOfTheWindow) {
  const WindowOffer offer = WhatTheWindowOffers();
  const std::set<std::string> manKeys = ManKeys(manTags);
  const std::set<std::string> helpKeys = HelpKeys(help);
  for (const std::string& key : offer.keys) {
    EXPECT_TRUE(manKeys.count(key)) << key << " has no entry in the manual page's keys";
    EXPECT_TRUE(helpKeys.count(key)) << key << " is not in the help page";
  }
  for (const std::string& command : offer.commands) {
    EXPECT_NE(man.find(command), std::string::npos) << command << " is not in the manual page";
    EXPECT_NE(help.find("「" + command + "」"), std::string::npos) << "「" << command << "」 is not in the help page";
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window reads and writes settings and the program folder: never the user's.
  CTempFolder folder;
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
