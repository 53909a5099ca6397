// What the dialog "写真から欠落画素を検出…" does, apart from its widgets:
// the photos chosen, the hot pixels found from them, the marks previewed
// on a photo before anything is written, and the registration.
#pragma once

#include "defects/defect_finder.h"

#include <platform/cstring.h>

#include <optional>
#include <vector>

class CLumisanView;

class CFindDefectsLogic {
 public:
  explicit CFindDefectsLogic(CLumisanView* view) : m_view(view) {}

  // The JPEG photos directly in folder (no hidden files), in the file
  // dialog's order.
  static std::vector<CString> PhotosInFolder(const CString& folder);

  // The photos to find from; forgets what was found.
  void SetPhotos(std::vector<CString> photos);
  const std::vector<CString>& Photos() const { return m_photos; }
  void SetMinPhotos(int minPhotos) { m_minPhotos = minPhotos < 1 ? 1 : minPhotos; }
  int MinPhotos() const { return m_minPhotos; }

  // Groups the photos and finds each group's hot pixels (wait cursor,
  // progress), then previews the first group.
  void Find();
  const PhotoGrouping& Grouping() const { return m_grouping; }
  const std::vector<GroupFindings>& Findings() const { return m_findings; }

  // The group shown: its marks on the open photo when it is of that camera
  // and size, otherwise on the group's first photo, loaded as a preview
  // (the open photo set aside as the registration dialog does).
  void SelectGroup(int index);
  int SelectedGroup() const { return m_selected; }
  // "写真 12 枚を使い、欠落画素 34 個（48 画素）を見つけました" for the shown
  // group; what was left out, one line each.
  CString Summary() const;
  std::vector<CString> SkippedLines() const;

  // OK: registers every group found (merge: added to the registered maps);
  // a group whose model and size is registered already is asked about
  // first unless merging, and No leaves it alone. False when nothing was
  // registered.
  bool Accept(bool merge);
  // Cancel: the open photo and the view's own map and marks come back.
  void Cancel();

 private:
  void Restore();

  CLumisanView* m_view;
  std::vector<CString> m_photos;
  int m_minPhotos = kDefaultMinPhotos;
  PhotoGrouping m_grouping;
  std::vector<GroupFindings> m_findings;
  int m_selected = -1;
  bool m_previewLoaded = false;  // a group's photo is on screen instead of the open one
  // The view's map and marks before the first preview.
  std::optional<DefectMap> m_savedMap;
  bool m_savedMarks = false;
};
