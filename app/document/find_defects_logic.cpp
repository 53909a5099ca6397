/*
 * Groups the chosen photos, searches each group for defects, previews one group's map in the view
 * and registers the maps on request. SetPhotos drops earlier results, Find fills m_grouping and
 * m_findings and selects the first group, and Accept or Cancel ends the preview. SelectGroup
 * changes the view's map and sometimes its picture, so it first saves the map and the marks for
 * the way back.
 */
#include "document/find_defects_logic.h"

#include "core/app_state.h"
#include "core/paths.h"
#include "core/user_interface.h"
#include "document/commands.h"
#include "document/folder_browse.h"
#include "document/lumisan_view.h"
#include "image/image_format.h"
#include "image/jpeg_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

std::vector<CString> CFindDefectsLogic::PhotosInFolder(const CString& folder) {
  std::vector<CString> photos;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder), ::closedir);
  if (!dir) return photos;
  while (const dirent* entry = ::readdir(dir.get())) {
    // The leading dot leaves out the entries "." and ".." as well as hidden files.
    if (entry->d_name[0] == '.' || !IsJpegName(entry->d_name)) continue;
    const CString path = JoinPath(folder, entry->d_name);
    struct stat info {};
    // stat follows links, so a link to a photo counts, while a folder with a JPEG name does not.
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode)) photos.push_back(path);
  }
  // readdir gives the entries in no particular order.
  std::sort(photos.begin(), photos.end(),
            [](const CString& a, const CString& b) { return CompareFileNames(a, b) < 0; });
  return photos;
}

void CFindDefectsLogic::SetPhotos(std::vector<CString> photos) {
  m_photos = std::move(photos);
  m_grouping = {};
  m_findings.clear();
  m_selected = -1;
}

void CFindDefectsLogic::Find() {
  CUserInterface& ui = UserInterface();
  ui.BeginWaitCursor();
  m_findings.clear();
  m_selected = -1;
  const bool portraitRight = m_view->GetSettings().m_bPortraitRight;
  m_grouping = GroupPhotos(m_photos, m_minPhotos, portraitRight);
  // Counted over all groups beforehand so that the progress runs through once and does not restart
  // with each group. With groups of 10 and 30 photos, the fifth of the second group shows 100 * 15
  // / 40 = 37.
  int total = 0;
  for (const PhotoGroup& group : m_grouping.groups) total += static_cast<int>(group.photos.size());
  int before = 0;
  for (const PhotoGroup& group : m_grouping.groups) {
    m_findings.push_back(FindGroupDefects(group, portraitRight, [&](int done) {
      ui.SetProgress(total > 0 ? 100 * (before + done) / total : 0);
      ui.ProcessPendingEvents();
    }));
    before += static_cast<int>(group.photos.size());
  }
  ui.SetProgress(0);
  ui.EndWaitCursor();
  if (!m_findings.empty()) SelectGroup(0);
}

void CFindDefectsLogic::SelectGroup(int index) {
  if (index < 0 || index >= static_cast<int>(m_findings.size())) return;
  m_selected = index;
  const GroupFindings& findings = m_findings[static_cast<std::size_t>(index)];
  // Saved only at the first selection; a later one would find the preview of the previous group in
  // the view and save that as the user's map. Restore empties m_savedMap and so allows the next
  // save.
  if (!m_savedMap) {
    m_savedMap = m_view->Map();
    m_savedMarks = m_view->MarksOn();
  }
  // The open photo when it is one of this camera and size.
  bool ofGroup = false;
  int width = 0, height = 0;
  if (!g_csFilePath.IsEmpty() && JpegFile::GetDimensions(g_csFilePath, width, height)) {
    // A minimum of 1 lets the open photo form a group alone, and its registered name then tells
    // whether it belongs with the findings.
    const PhotoGrouping own = GroupPhotos({g_csFilePath}, 1, m_view->GetSettings().m_bPortraitRight);
    ofGroup = own.groups.size() == 1 && own.groups[0].RegisteredName() == findings.group.RegisteredName();
  }
  // A fitting open photo stays in view, or comes back if an earlier selection replaced it.
  // Otherwise the group's first photo is loaded, and its size replaces the open file's for
  // choosing the orientation below.
  if (ofGroup) {
    if (m_previewLoaded) {
      m_view->ReturnToPhoto();
      m_previewLoaded = false;
    }
  } else if (!findings.group.photos.empty() && m_view->LoadIntoCurrentPicture(findings.group.photos[0])) {
    m_previewLoaded = true;
    JpegFile::GetDimensions(findings.group.photos[0], width, height);
  }
  const std::array<DefectMap, 3> maps = MapsFromFindings(findings);
  const int orientation = StoredOrientation(width, height, m_view->GetSettings().m_bPortraitRight);
  // The maps stand in the order landscape, right portrait, left portrait.
  m_view->PreviewMap(maps[orientation == kPortraitRight ? 1 : orientation == kPortraitLeft ? 2 : 0]);
}

CString CFindDefectsLogic::Summary() const {
  if (m_selected < 0) {
    // The message needs photos that were all skipped in a finished grouping; before Find has run
    // the summary stays empty.
    if (m_findings.empty() && !m_photos.empty() && m_grouping.groups.empty() && !m_grouping.skipped.empty())
      return CString::Formatted("同じ機種と画像サイズの写真が %d 枚以上ある組がありません。", m_minPhotos);
    return CString();
  }
  const GroupFindings& f = m_findings[static_cast<std::size_t>(m_selected)];
  return f.group.RegisteredName() +
         CString::Formatted(": 写真 %d 枚を使い、欠落画素 %zu 個（広がりを含めて %zu 画素）を見つけました。", f.photosUsed,
                            f.defects.size(), f.FootprintPixels());
}

std::vector<CString> CFindDefectsLogic::SkippedLines() const {
  std::vector<CString> lines;
  for (const SkippedPhoto& s : m_grouping.skipped) {
    CString why;
    switch (s.why) {
      case SkippedPhoto::Why::Unreadable: why = "JPEG ファイルとして読み込めません"; break;
      case SkippedPhoto::Why::NoModel: why = "EXIF にカメラの機種名がありません"; break;
      case SkippedPhoto::Why::GivenTwice: why = "2 回指定されています"; break;
      case SkippedPhoto::Why::TooFewInGroup:
        why = s.group + CString::Formatted(" の写真は %d 枚で、%d 枚必要です", s.groupPhotos, m_minPhotos);
        break;
    }
    lines.push_back(FileNamePart(s.path) + ": " + why);
  }
  // These photos passed the grouping and turned out unreadable only during the search, so they are
  // not among the skipped ones.
  for (const GroupFindings& f : m_findings)
    for (const CString& path : f.unreadable) lines.push_back(FileNamePart(path) + ": 画像を読み込めませんでした");
  return lines;
}

bool CFindDefectsLogic::Accept(bool merge) {
  bool registered = false;
  for (const GroupFindings& findings : m_findings) {
    // The photos actually used count here, not the size of the group, so a group that passed the
    // grouping can still be left out.
    if (findings.photosUsed < m_minPhotos) continue;
    const CString name = findings.group.RegisteredName();
    // Merging replaces nothing and needs no question. A No skips this group only, and the loop
    // goes on with the next.
    if (!merge && MapSetExists(name) && !UserInterface().AskYesNo(ReplaceMapsQuestion(name))) continue;
    // The call stands left of the || so that it runs for every group; on the right it would be
    // skipped after the first success.
    registered = m_view->RegisterFoundDefects(findings, merge).Complete() || registered;
  }
  Restore();
  if (registered) m_view->SelectMethod(kMethodReplace);
  return registered;
}

void CFindDefectsLogic::Cancel() {
  // The map goes back before Restore, which empties m_savedMap. Without a selection nothing was
  // saved and the view keeps its map.
  if (m_savedMap) m_view->PreviewMap(*m_savedMap);
  Restore();
}

void CFindDefectsLogic::Restore() {
  if (m_previewLoaded) m_view->ReturnToPhoto();
  m_previewLoaded = false;
  // A saved map also means that m_savedMarks was set, as SelectGroup stores the two together.
  if (m_savedMap) m_view->SetMarks(m_savedMarks);
  m_savedMap.reset();
  UserInterface().RequestRepaint();
}
