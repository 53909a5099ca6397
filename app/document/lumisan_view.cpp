/*
 * Puts one picture on screen and carries it from opening through processing to saving. A load
 * decodes into a local picture, then replaces g_pImage, m_source and m_facts and clears the change
 * flags; processing changes g_pImage in place, with the earlier picture in m_undo. A preview moves
 * the photo into m_setAside, and m_lastLoadedPath then names the preview on screen. Callers must
 * settle unsaved work through QueryDiscard before OpenCurrentFile, which does not ask by itself.
 * Commands are looked up in one table that leads to their handlers.
 */
#include "document/lumisan_view.h"

#include "core/app_state.h"
#include "core/backups.h"
#include "core/user_interface.h"
#include "defects/camera_checks.h"
#include "defects/dark_frame.h"
#include "defects/detection.h"
#include "defects/pixel_replacement.h"
#include "document/folder_browse.h"
#include "document/lumisan_doc.h"
#include "image/changed_spots.h"
#include "image/orientation.h"

#include <platform/dc.h>
#include <platform/gdi.h>

#include <cmath>
#include <utility>

namespace {
constexpr const char* kTitlePrefix = "Lumisan - ";
// The title while no file is open: the name alone, with no dangling " - ".
constexpr const char* kNoFileTitle = "Lumisan";
constexpr COLORREF kMarkColour = 0x0000FF;  // red, in 0x00BBGGRR
// In window pixels: MarkBoxes adds it after scaling, so the circles keep their size at every zoom.
constexpr int kMarkRadius = 5;
// The visited spot's ring stands this many window pixels clear of it.
constexpr int kRingGap = 6;

// Keeps the wait cursor and the busy flag up for one piece of work.
class CBusyScope {
 public:
  // Paired with the destructor, so an early return, such as the one after a failed load in
  // OpenCurrentFile, cannot leave the cursor or the flag up.
  explicit CBusyScope(CLumisanView& view) : m_view(view) {
    UserInterface().BeginWaitCursor();
    m_view.SetBusy(true);
  }
  ~CBusyScope() {
    m_view.SetBusy(false);
    UserInterface().EndWaitCursor();
  }
  // A copy would end the wait cursor a second time.
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;

 private:
  CLumisanView& m_view;
};
}  // namespace

CString CutShortNotice(const CString& path) {
  return path + "\r\nは途中で切れています。\r\n読み込めた部分だけを表示します。\r\n";
}

// One row per command the view serves: its handler and its rules.
struct CLumisanView::CommandRule {
  UINT id;
  void (CLumisanView::*handler)();
  // Reported by QueryCommand; OnCommand runs the handler without asking it, so disabling a command
  // is up to whoever shows it.
  bool (*enabled)(const CLumisanView&);
  bool (*checked)(const CLumisanView&);
};

namespace {
bool Always(const CLumisanView&) { return true; }
bool Never(const CLumisanView&) { return false; }
bool FileOpen(const CLumisanView&) { return !g_csFilePath.IsEmpty(); }
bool Modified(const CLumisanView&) { return g_bModified; }
bool ReplaceSelected(const CLumisanView& v) { return v.Method() == kMethodReplace; }
bool DarkFrameSelected(const CLumisanView& v) { return v.Method() == kMethodDarkFrame; }
bool MedianSelected(const CLumisanView& v) { return v.Method() == kMethodMedian; }
bool Fitting(const CLumisanView& v) { return v.FitWindow(); }
// A zoom step other than 1:1 is neither fit nor actual size.
bool ActualSize(const CLumisanView& v) { return !v.FitWindow() && g_dScale == 1.0; }
bool Marking(const CLumisanView& v) { return v.MarksOn(); }
bool AsStored(const CLumisanView& v) { return v.StoredOrientation(); }
// A second method may run on a processed picture once one is picked in the
// method box; otherwise a processed picture must be undone or reopened first.
bool CanRun(const CLumisanView& v) {
  return v.RunEnableOverride() || (!g_csFilePath.IsEmpty() && !g_bModified);
}
}  // namespace

const CLumisanView::CommandRule* CLumisanView::FindCommand(UINT id) {
  static const CommandRule kRules[] = {
      {ID_FIT_WINDOW, &CLumisanView::OnFitWindow, Always, Fitting},
      {ID_ACTUAL_SIZE, &CLumisanView::OnActualSize, Always, ActualSize},
      {ID_ZOOM_IN, &CLumisanView::OnZoomIn, Always, Never},
      {ID_ZOOM_OUT, &CLumisanView::OnZoomOut, Always, Never},
      {ID_METHOD_REPLACE, &CLumisanView::OnMethodReplace, Always, ReplaceSelected},
      {ID_METHOD_DARK_FRAME, &CLumisanView::OnMethodDarkFrame, Always, DarkFrameSelected},
      {ID_METHOD_MEDIAN, &CLumisanView::OnMethodMedian, Always, MedianSelected},
      {ID_RUN, &CLumisanView::OnRun, CanRun, Never},
      {ID_MARK_LIGHT_PIXEL, &CLumisanView::OnMarkLightPixel, ReplaceSelected, Marking},
      {ID_SELECT_MODEL, &CLumisanView::OnSelectModel, ReplaceSelected, Never},
      {ID_REGISTER_DEFECTS, &CLumisanView::OnRegisterDefects, Always, Never},
      {ID_REGISTER_DARK_FRAME, &CLumisanView::OnRegisterDarkFrame, Always, Never},
      {ID_SETUP, &CLumisanView::OnSetup, Always, Never},
      {ID_RELOAD, &CLumisanView::OnReload, FileOpen, Never},
      {ID_NEXT_PHOTO, &CLumisanView::OnNextPhoto, FileOpen, Never},
      {ID_VIEW_STORED_ORIENTATION, &CLumisanView::OnStoredOrientation, Always, AsStored},
      {ID_PREV_PHOTO, &CLumisanView::OnPrevPhoto, FileOpen, Never},
      {ID_EDIT_UNDO, &CLumisanView::UndoProcessing, Modified, Never},
  };
  for (const CommandRule& rule : kRules)
    if (rule.id == id) return &rule;
  // Null means the id is not one of the view's; OnCommand turns it into false, so the caller can
  // tell that nothing ran.
  return nullptr;
}

CLumisanView::CLumisanView(CViewHost* host, CProfile* profile)
    : m_host(host),
      m_profile(profile),
      m_context{m_map, m_settings, m_undo, m_spare, m_processor, m_busy, m_marks,
                [this] { m_host->ScrollToOrigin(); }, [this] { ReturnToPhoto(); }} {
  // The picture is a global, so one left from before is deleted first; deleting null does nothing.
  // The two callbacks given to m_context capture this, so the context must not be used after the
  // view is gone.
  delete g_pImage;
  g_pImage = new CDib32;
  g_bModified = false;
  g_bProcessed = false;
}

CLumisanView::~CLumisanView() {
  delete g_pImage;
  // Paint and StoredSize test for null, so a late call finds no picture rather than a dangling
  // pointer.
  g_pImage = nullptr;
}

void CLumisanView::SetDocument(CLumisanDoc* doc) { m_doc = doc; }

// ---------------------------------------------------------------------------
// Window messages

void CLumisanView::OnCreate() {
  // The selected landscape map is loaded before the level is read, so the
  // stored level wins over the one in the map file.
  ReadSettings(*m_profile, m_settings,
               [this](const Settings& s) { LoadDefectMap(m_map, s.m_csCCDModelSize, kLandscape); });
  m_map.level = m_settings.m_nCCDLimit;
  m_marks = m_settings.m_bMarkLightPixel ? 1 : 0;
  SetLosslessSave(m_settings.m_bLosslessSave);
  m_settingsRead = true;
  g_csTitle = kNoFileTitle;
}

void CLumisanView::OnDestroy() {
  // Without this, settings that were never read would be written over the stored ones.
  if (!m_settingsRead) return;
  // While the view runs, the level lives in m_map and the mark switch in m_marks, so both are
  // copied back before writing.
  m_settings.m_nCCDLimit = m_map.level;
  m_settings.m_bMarkLightPixel = m_marks != 0;
  WriteSettings(*m_profile, m_settings);
}

void CLumisanView::OnInitialUpdate() {
  m_host->SetScrollSizes(CSize(100, 100));
  m_host->SelectMethodName(MethodName(m_settings.m_nMethod));
}

void CLumisanView::OnSize() {
  if (m_settings.m_bFitWindow) ApplyFitScale();
}

void CLumisanView::Paint(CDC* dc) {
  if (!g_pImage) return;
  // PictureToWindow and PixelUnder use this same sum; if one of them differed, marks and readouts
  // would drift off the picture.
  const CPoint origin = Geometry().Origin() + m_drawOrigin;
  const CDib32& shown = ShowingOriginal() ? m_undo : *g_pImage;
  const Orientation orientation = ShownOrientation();
  // Code 1 is the upright orientation and needs no turning. DrawOriented writes to the DC's
  // surface, so a DC without one takes the plain route.
  if (orientation.code == 1 || !dc->Surface())
    shown.Draw(dc, origin.x, origin.y, g_dScale);
  else
    DrawOriented(shown, *dc->Surface(), origin.x, origin.y, g_dScale, orientation);
  if (m_marks) {
    CPen red(PS_SOLID, 1, kMarkColour);
    CPen* old = dc->SelectObject(&red);
    for (const CRect& box : MarkBoxes()) {
      const CPoint centre = box.CenterPoint();
      // Equal start and end points make Arc draw the closed ellipse.
      dc->Arc(box.left, box.top, box.right, box.bottom, centre.x, centre.y, centre.x, centre.y);
    }
    // The pen must be deselected before it goes out of scope, since a DC may not keep a destroyed
    // pen.
    dc->SelectObject(old);
  }
  if (const std::optional<CRect> ring = VisitedSpotRing()) {
    // Around the spot, clear of its pixels: a dark ring with a light one
    // inside it, seen on any picture.
    CPen dark(PS_SOLID, 3, 0x000000);
    CPen light(PS_SOLID, 1, 0x00FFFF);  // yellow, in 0x00BBGGRR
    CPen* old = dc->SelectObject(&dark);
    dc->Arc(ring->left, ring->top, ring->right, ring->bottom, ring->left, ring->top, ring->left, ring->top);
    dc->SelectObject(&light);
    dc->Arc(ring->left, ring->top, ring->right, ring->bottom, ring->left, ring->top, ring->left, ring->top);
    dc->SelectObject(old);
  }
  // Brings the scroll extent up to date after changes that only asked for a repaint, such as a
  // preview loaded by LoadIntoCurrentPicture.
  UpdateScrollSizes();
}

Orientation CLumisanView::ShownOrientation() const {
  // A preview shows the dark-noise picture as stored, as the maps are.
  if (m_storedOrientation || m_setAside || !HasPicture()) return {};
  return {m_facts.orientation};
}

CSize CLumisanView::StoredSize() const {
  return g_pImage ? CSize(g_pImage->GetWidth(), g_pImage->GetHeight()) : CSize(0, 0);
}

// Fitting, scrolling and hit tests go by this size and not by StoredSize, because a quarter turn
// swaps width and height.
CSize CLumisanView::ShownSize() const { return ShownOrientation().Shown(StoredSize()); }

CPoint CLumisanView::PictureToWindow(CPoint shown) const {
  const CPoint origin = Geometry().Origin() + m_drawOrigin;
  // The scaled part is truncated before the origin is added: column 7 at scale 0.5 with origin 10
  // gives 3 + 10 = 13.
  return CPoint(static_cast<int>(shown.x * g_dScale) + origin.x, static_cast<int>(shown.y * g_dScale) + origin.y);
}

std::optional<CRect> CLumisanView::VisitedSpotRing() const {
  // UndoProcessing and OpenCurrentFile empty m_spots but leave m_lastSpot alone, so the index is
  // checked against the list's size as well as for -1.
  if (!CanVisitChanges() || m_lastSpot < 0 || m_lastSpot >= static_cast<int>(m_spots.size())) return std::nullopt;
  const CRect box = ShownOrientation().ToShown(m_spots[m_lastSpot], StoredSize());
  const CPoint a = PictureToWindow(CPoint(box.left, box.top));
  const CPoint b = PictureToWindow(CPoint(box.right, box.bottom));
  // The circle through the box's corners, a few pixels out.
  const double half = 0.5 * std::hypot(b.x - a.x, b.y - a.y);
  // For window corners (100,100) and (103,104) the diagonal is 5, so the radius is 2 + 6 = 8
  // around (101,102). The rectangle becomes 93,94 to 110,111, the extra 1 making up for the
  // excluded right and bottom edges.
  const int radius = static_cast<int>(half) + kRingGap;
  const CPoint centre((a.x + b.x) / 2, (a.y + b.y) / 2);
  return CRect(centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1);
}

std::vector<CRect> CLumisanView::MarkBoxes() const {
  std::vector<CRect> boxes;
  const Orientation orientation = ShownOrientation();
  const CSize stored = StoredSize();
  boxes.reserve(m_map.positions.size());
  for (std::uint32_t entry : m_map.positions) {
    // An entry packs the column in its low 16 bits and the row in its high 16 bits: 0x00050003 is
    // x 3, y 5, which is row 4 counted from 0. Without rotation the circle is centred on row 5.
    const int x = static_cast<int>(entry & 0xFFFF);
    const int y = static_cast<int>(entry >> 16);
    // y counts rows from the top starting at 1, so the circle sits one
    // pixel below its defect; upright it stays one pixel below.
    const CPoint upright = orientation.ToShown(CPoint(x, y - 1), stored);
    const CPoint window = PictureToWindow(CPoint(upright.x, upright.y + 1));
    const int X = window.x;
    const int Y = window.y;
    boxes.emplace_back(X - kMarkRadius, Y - kMarkRadius, X + kMarkRadius, Y + kMarkRadius);
  }
  return boxes;
}

// Takes the smaller ratio so that the whole picture fits: 4000 by 2000 in a window of 800 by 600
// gives 0.2 and 0.3, hence 0.2. It goes by the shown size, so the result depends on the
// orientation in use.
double CLumisanView::FitScale() const {
  const CSize client = m_host->GetClientSize();
  const int w = ShownSize().cx;
  const int h = ShownSize().cy;
  if (w == 0 || h == 0) return 1.0;
  const double sx = static_cast<double>(client.cx) / w;
  const double sy = static_cast<double>(client.cy) / h;
  if (sx > 1 && sy > 1) return 1.0;  // small pictures are never enlarged
  const double scale = sx < sy ? sx : sy;
  // A window with no width or height gives 0, which must not become g_dScale: PixelUnder divides
  // by it.
  return scale > 0 ? scale : 1.0;
}

void CLumisanView::ApplyFitScale() { g_dScale = FitScale(); }

ViewGeometry CLumisanView::Geometry() const {
  ViewGeometry geometry;
  geometry.picture = ShownSize();
  geometry.client = m_host->GetClientSize();
  geometry.scale = g_dScale;
  geometry.scroll = m_host->GetScrollPosition();
  return geometry;
}

void CLumisanView::ChangeScale(double scale, CPoint anchor) {
  // Has to come before g_dScale changes: Geometry reads the old scale from it, and the scroll
  // position that keeps the anchor still depends on both the old and the new scale.
  const CPoint scroll = Geometry().ScrollKeeping(anchor, scale);
  g_dScale = scale;
  // The new extent first: the host keeps the position inside it.
  UpdateScrollSizes();
  m_host->ScrollTo(scroll);
  UserInterface().RequestRepaint();
}

CPoint CLumisanView::ClientCentre() const {
  const CSize client = m_host->GetClientSize();
  return CPoint(client.cx / 2, client.cy / 2);
}

CPoint CLumisanView::ZoomAnchor() const {
  CPoint pointer;
  return m_host->GetPointerPosition(&pointer) ? pointer : ClientCentre();
}

void CLumisanView::ZoomIn(CPoint anchor) {
  // Left on, the flag would make the next OnSize put the fitted scale back and lose the zoom step.
  m_settings.m_bFitWindow = false;
  ChangeScale(ZoomInStep(g_dScale), anchor);
}

void CLumisanView::ZoomOut(CPoint anchor) {
  m_settings.m_bFitWindow = false;
  ChangeScale(ZoomOutStep(g_dScale), anchor);
}

void CLumisanView::OnZoomIn() { ZoomIn(ClientCentre()); }
void CLumisanView::OnZoomOut() { ZoomOut(ClientCentre()); }

void CLumisanView::UpdateScrollSizes() {
  const int w = ShownSize().cx;
  const int h = ShownSize().cy;
  const int cx = static_cast<int>(w * g_dScale);
  const int cy = static_cast<int>(h * g_dScale);
  m_host->SetScrollSizes(CSize(cx > 0 ? cx : 0, cy > 0 ? cy : 0));
}

void CLumisanView::SetTitleFromPath() {
  g_csTitle = g_csFilePath.IsEmpty() ? CString(kNoFileTitle) : kTitlePrefix + g_csFilePath;
}

// ---------------------------------------------------------------------------
// Opening

void CLumisanView::OnDocumentOpened() {
  // Opening the file already on screen does nothing, which keeps its processing. OnReload calls
  // OpenCurrentFile directly and so does read it again.
  if (m_lastLoadedPath == g_csFilePath) return;
  if (!QueryDiscard()) {
    // The document has already stored the new path, so a refusal must put back the path of the
    // photo that stays.
    g_csFilePath = PhotoPath();
    return;
  }
  OpenCurrentFile();
}

void CLumisanView::OnDropFiles(const std::vector<CString>& paths) {
  for (const CString& path : paths) {
    // Asked before each file, since the files are opened one after another in the same view; a
    // cancel drops the rest of the list. The last file that loads stays on screen.
    if (!QueryDiscard()) return;
    g_csFilePath = path;
    OpenCurrentFile();
    // Only a file that is now on screen was opened.
    if (m_lastLoadedPath == path) m_host->AddToRecentFiles(path);
  }
}

bool CLumisanView::HasUnsavedChanges() const {
  // A completed save clears g_bProcessed but leaves g_bModified (so that
  // opening another file still asks); the work is only unsaved while both
  // are set.
  const bool modified = m_setAside ? m_setAside->modified : g_bModified;
  return modified && g_bProcessed;
}

CString CLumisanView::SaveQuestion() const {
  // The processed picture is the last loaded file, not the one being opened.
  return PhotoPath() + "\r\nは変更されています。" + "\r\n保存しますか？\r\n\r\n";
}

bool CLumisanView::SaveProcessedPhoto() {
  // Without a document nothing can be saved, and false makes QueryDiscard keep the work.
  if (!m_doc) return false;
  const bool previewing = m_setAside.has_value();
  const CString opening = g_csFilePath;
  g_csFilePath = PhotoPath();
  // SaveImageAs works on g_pImage and g_csFilePath, so during a preview the processed photo is
  // swapped in for the call, just as its path was above. The swap after the call brings the
  // preview back; both must stay paired.
  if (previewing) std::swap(*g_pImage, m_setAside->picture);
  m_doc->SaveImageAs();
  if (previewing) std::swap(*g_pImage, m_setAside->picture);
  g_csFilePath = opening;
  // SaveTo clears g_bProcessed only after a completed save, so a cancelled file dialog or a failed
  // write gives false here, and the picture is not discarded.
  return !g_bProcessed;
}

bool CLumisanView::QueryDiscard() {
  // True tells the caller that the picture may be replaced. Answering No leaves the flags as they
  // are and the next successful load clears them, so if that load fails the work still counts as
  // unsaved.
  if (!HasUnsavedChanges()) return true;
  switch (UserInterface().AskYesNoCancel(SaveQuestion())) {
    case YesNoCancel::Yes: return SaveProcessedPhoto();
    case YesNoCancel::No: return true;
    case YesNoCancel::Cancel: return false;
  }
  return false;
}

bool CLumisanView::MethodNeedsChecks() const {
  return m_settings.m_nMethod == kMethodReplace || m_settings.m_nMethod == kMethodDarkFrame;
}

bool CLumisanView::CheckBeforeOpening() {
  const int method = m_settings.m_nMethod;
  if (method == kMethodReplace && m_settings.m_csCCDModelSize.IsEmpty()) {
    UserInterface().ShowMessage(CString("機種が登録されていません。") +
                                "\r\n「ダークノイズ画像の登録」でダークノイズ画像を登録してください。\r\n");
    return false;
  }
  if (method != kMethodReplace) {
    // The marks show the replacement map and mean nothing for the other methods. This comes before
    // the camera checks, so they stay off even when the opening is then declined.
    m_marks = 0;
    UserInterface().RequestRepaint();
  }
  if (!MethodNeedsChecks()) return true;
  if (m_settings.m_bCCD_ModelCheck) {
    const CString expected =
        method == kMethodReplace ? m_settings.m_csCCDModelSize : m_settings.m_csDarkFrameModel;
    if (!CheckCameraModel(expected)) return false;
  }
  if (m_settings.m_bCCD_SizeCheck) {
    // CheckImageSize takes one string in either case: the registered name as it stands, or for a
    // dark frame of 4000 by 3000 the text "4000 3000".
    const CString expected = method == kMethodReplace
                                 ? m_settings.m_csCCDModelSize
                                 : CString::Formatted("%d %d", m_settings.m_nDarkFrameImageWidth,
                                                      m_settings.m_nDarkFrameImageHeight);
    if (!CheckImageSize(expected)) return false;
  }
  return true;
}

void CLumisanView::OpenCurrentFile() {
  if (g_csFilePath.IsEmpty()) return;
  // Tells BrowsePhoto why nothing was opened: true for a failed check, which ends the search,
  // false for an unreadable file, which is passed over. It is cleared here so that an earlier
  // answer does not linger.
  m_openDeclined = false;
  if (!CheckBeforeOpening()) {
    m_openDeclined = true;
    g_csFilePath = PhotoPath();
    return;
  }
  CUserInterface& ui = UserInterface();
  ui.ProcessPendingEvents();
  CBusyScope busy(*this);
  ui.ProcessPendingEvents();

  // Decoding into a local picture leaves the one on screen, its source and its flags untouched if
  // the file cannot be read.
  CDib32 picture;
  PhotoSource source = m_processor.LoadPhotograph(picture, g_csFilePath, m_settings.m_bLosslessSave && m_keepsOriginal);
  if (source.IsEmpty()) {
    // A header claiming far more picture than its data holds is refused
    // before the decode, as what it is: a file cut short (with nothing to
    // show of it).
    if (!m_quietRefusal)
      ui.ShowMessage(g_csFilePath + (m_processor.LastLoadEndedEarly() ? "\r\nは途中で切れています。\r\n"
                                                                      : "\r\nを読み込めませんでした。\r\n"));
    g_csFilePath = PhotoPath();
    return;
  }
  *g_pImage = std::move(picture);
  m_source = std::move(source);
  // Must follow the move, because the facts are read from the bytes m_source now owns.
  m_facts = ReadPhotoFacts(m_source.bytes.data(), m_source.bytes.size());
  // A set-aside photo is given up here, with its processing and undo copy, so the caller must have
  // settled unsaved work already.
  m_setAside.reset();
  m_host->ScrollToOrigin();

  ui.RequestRepaint();
  // The function returns nothing; OnDropFiles and BrowsePhoto compare this path with the one they
  // asked for to learn whether it opened. It must therefore be set only once the picture is in
  // place.
  m_lastLoadedPath = g_csFilePath;
  g_bProcessed = false;
  g_bModified = false;
  m_lastMethodRun = 0;
  m_lastRunMethod = 0;
  m_spots.clear();
  m_runEnableOverride = 0;
  UpdateScrollSizes();
  m_host->RefreshTitle();
  if (m_settings.m_nMethod == kMethodReplace) LoadMapForImage(m_map, m_settings, g_csFilePath);
  SetTitleFromPath();
  // Needs the new picture, its facts and an empty m_setAside, since ShownSize depends on them. The
  // next Paint sets the scroll extent for the new scale.
  if (m_settings.m_bFitWindow) ApplyFitScale();
  if (LastLoadEndedEarly()) ui.ShowMessage(CutShortNotice(g_csFilePath));
}

bool CLumisanView::BrowsePhoto(bool forward) {
  if (!HasPicture() || g_csFilePath.IsEmpty()) return false;
  const CString current = PhotoPath();
  // Rebuilt for each step, so files added to the folder or removed from it since the last one are
  // taken into account.
  const std::vector<CString> files = BrowseCandidates(current, m_browseList);
  const auto at = std::find(files.begin(), files.end(), current);
  if (at == files.end()) return false;
  const int here = static_cast<int>(at - files.begin());
  const int step = forward ? 1 : -1;
  const int count = static_cast<int>(files.size());
  // Browsing stops at either end and does not wrap. The test comes before QueryDiscard, so the
  // user is not asked about unsaved work when there is no file to go to.
  if (here + step < 0 || here + step >= count) return false;
  if (!QueryDiscard()) return false;
  // Suppresses the message for unreadable files, which are skipped: with the second of three files
  // broken, going forward from the first opens the third. The loop is left by break and not by
  // return, so that the flag is cleared again.
  m_quietRefusal = true;
  bool opened = false;
  for (int i = here + step; i >= 0 && i < count && !opened; i += step) {
    g_csFilePath = files[i];
    OpenCurrentFile();
    opened = m_lastLoadedPath == files[i];
    // A declined camera check is the user's answer: no further file.
    if (!opened && m_openDeclined) break;
  }
  m_quietRefusal = false;
  if (opened) m_host->AddToRecentFiles(m_lastLoadedPath);
  return opened;
}

void CLumisanView::OnNextPhoto() { BrowsePhoto(true); }

void CLumisanView::OnStoredOrientation() {
  // Changes only how the picture is shown; the pixels and the defect map stay as stored. The
  // fitted scale is worked out again because the shown sides may have swapped.
  m_storedOrientation = !m_storedOrientation;
  if (m_settings.m_bFitWindow) ApplyFitScale();
  UpdateScrollSizes();
  UserInterface().RequestRepaint();
}
void CLumisanView::OnPrevPhoto() { BrowsePhoto(false); }

const PhotoFacts& CLumisanView::Facts() const {
  // Static, so the returned reference stays valid. During a preview m_facts still describes the
  // photo set aside, not the picture on screen, so empty facts are given instead.
  static const PhotoFacts kNone;
  return m_setAside || !HasPicture() ? kNone : m_facts;
}

std::optional<CLumisanView::PixelReadout> CLumisanView::PixelUnder(CPoint window) const {
  if (!g_pImage || !HasPicture() || g_pImage->PixelCount() == 0) return std::nullopt;
  const CPoint origin = Geometry().Origin() + m_drawOrigin;
  // Undoes PictureToWindow: with origin 10 and scale 2, window x 15 gives 2.5, which is column 2.
  const double px = (window.x - origin.x) / g_dScale;
  const double py = (window.y - origin.y) / g_dScale;
  // Tested before the cast to int, which rounds towards zero and would turn -0.5 into the valid
  // column 0.
  if (px < 0 || py < 0 || px >= ShownSize().cx || py >= ShownSize().cy) return std::nullopt;
  const CPoint stored = ShownOrientation().ToStored(CPoint(static_cast<int>(px), static_cast<int>(py)), StoredSize());
  PixelReadout readout;
  readout.x = stored.x;
  readout.y = stored.y;
  const CDib32& shown = ShowingOriginal() ? m_undo : *g_pImage;
  // GetPixel counts rows from the bottom and the readout from the top: in a picture 3000 high, row
  // 0 is read as 2999. The mask drops the byte above the three colour bytes.
  readout.colour = shown.GetPixel(readout.x, shown.GetHeight() - 1 - readout.y) & 0x00FFFFFFu;
  return readout;
}

void CLumisanView::OnReload() {
  if (QueryDiscard()) OpenCurrentFile();
}

void CLumisanView::ReturnToPhoto() {
  // A photo without processing is simply read from disk again, as g_csFilePath still names it
  // during a preview. A processed one exists only in memory, so it is moved back below together
  // with its undo copy.
  if (!m_setAside || !m_setAside->modified) {
    OpenCurrentFile();
    return;
  }
  *g_pImage = std::move(m_setAside->picture);
  m_undo = std::move(m_setAside->undo);
  m_lastLoadedPath = g_csFilePath = m_setAside->path;
  g_bModified = true;
  // Must come after the moves that empty it and before the fitted scale is worked out, because
  // ShownOrientation ignores the photo's orientation while it is set.
  m_setAside.reset();
  m_host->ScrollToOrigin();
  if (m_settings.m_nMethod == kMethodReplace) LoadMapForImage(m_map, m_settings, g_csFilePath);
  if (m_settings.m_bFitWindow) ApplyFitScale();
  UpdateScrollSizes();
  SetTitleFromPath();
  m_host->RefreshTitle();
  UserInterface().RequestRepaint();
}

void CLumisanView::UndoProcessing() {
  *g_pImage = m_undo;
  m_spots.clear();
  m_lastRunMethod = 0;
  // Disables the undo command and lets CanRun accept the picture again. HasUnsavedChanges needs
  // both flags, so clearing this one is enough to stop the question about saving.
  g_bModified = false;
  m_lastMethodRun = 0;
  UserInterface().RequestRepaint();
}

bool CLumisanView::LoadPicture(const CString& path, CDib32& picture) {
  // The codec gives an undecodable JPEG as an empty picture, not as false.
  return m_processor.Load(picture, path, 1.0f) && picture.PixelCount() != 0;
}

bool CLumisanView::LoadIntoCurrentPicture(const CString& path) {
  CDib32 preview;
  // Loaded into a local picture first, so a file that cannot be read changes nothing.
  if (!LoadPicture(path, preview)) return false;
  // Only the first preview sets the photo aside. A second one replaces the first preview; storing
  // again would overwrite the photo with a preview.
  if (!m_setAside)
    m_setAside = SetAsidePicture{std::move(*g_pImage), m_lastLoadedPath, g_bModified, std::move(m_undo)};
  *g_pImage = std::move(preview);
  // The picture on screen is no longer the open file; the save commands
  // check this so that a preview is never saved over the photograph.
  m_lastLoadedPath = path;
  m_host->ScrollToOrigin();
  if (m_settings.m_bFitWindow) ApplyFitScale();
  UserInterface().RequestRepaint();
  return true;
}

// ---------------------------------------------------------------------------
// Commands

CommandState CLumisanView::QueryCommand(UINT id) const {
  const CommandRule* rule = FindCommand(id);
  if (!rule) return {};
  return {true, rule->enabled(*this), rule->checked(*this)};
}

bool CLumisanView::OnCommand(UINT id) {
  const CommandRule* rule = FindCommand(id);
  if (!rule) return false;
  (this->*rule->handler)();
  return true;
}

void CLumisanView::SetFitWindow() {
  ChangeScale(FitScale(), ZoomAnchor());
  m_settings.m_bFitWindow = true;
}

void CLumisanView::OnFitWindow() { SetFitWindow(); }

void CLumisanView::OnActualSize() {
  m_settings.m_bFitWindow = false;
  // The spot under the pointer (or the centre) stays where it is, so that
  // the detail the user looked at in the fitted picture is the one shown.
  ChangeScale(1.0, ZoomAnchor());
}

void CLumisanView::SelectMethod(int method) {
  m_settings.m_nMethod = method;
  m_host->SelectMethodName(MethodName(method));
}

void CLumisanView::OnMethodReplace() { SelectMethod(kMethodReplace); }
void CLumisanView::OnMethodDarkFrame() { SelectMethod(kMethodDarkFrame); }
void CLumisanView::OnMethodMedian() { SelectMethod(kMethodMedian); }

void CLumisanView::OnMethodBoxSelection(const CString& text) {
  const int method = MethodFromName(text);
  // 0 stands for a text that names no method; the current method is then kept.
  if (method != 0) m_settings.m_nMethod = method;
  if (method != kMethodReplace) {
    m_marks = 0;
    UserInterface().RequestRepaint();
  }
  // Lets CanRun accept the processed picture for a second method. It stays set until a file is
  // loaded successfully.
  if (g_bModified) m_runEnableOverride = 1;
}

void CLumisanView::SetLosslessSave(bool on) { m_settings.m_bLosslessSave = on; }

SaveReport CLumisanView::SaveTo(const CString& destination, bool acceptChangedSource) {
  SaveOptions options;
  options.quality = m_settings.m_nJpegQuality;
  options.repairInPlace = m_settings.m_bLosslessSave;
  options.wholePictureChanged = WholePictureProcessed();
  options.leaveApp1Copy = m_leavesApp1Copy;
  options.acceptChangedSource = acceptChangedSource;
  options.beforeWrite = m_beforeWrite;
  SaveReport report = SavePhoto(m_source, *g_pImage, destination, options);
  // A failed save leaves g_bProcessed and the source as they were, so the work still counts as
  // unsaved and can be saved again.
  if (!report.Saved()) return report;
  g_bProcessed = false;
  if (report.newSource) {
    // So that the next backup knows this file as our save, not as another
    // photograph that took the name of the one backed up.
    RememberSavedBytes(destination.str(), m_settings.m_csBackupFolder.str(), report.newSource->bytes.data(),
                       report.newSource->bytes.size());
    // Moved only after RememberSavedBytes has read the bytes. From here on the file just written
    // is the source for the next save.
    m_source = std::move(*report.newSource);
  }
  // An optional stays engaged after its value is moved out, so it is emptied to keep callers from
  // using the hollow source.
  report.newSource.reset();
  return report;
}

SaveReport CLumisanView::SaveAsking(const CString& destination) {
  SaveReport report = SaveTo(destination);
  // The first attempt does not accept a changed source, so the question comes up only when it
  // applies. On No the caller gets this first report, still saying SourceChanged.
  if (report.outcome != SaveReport::Outcome::SourceChanged) return report;
  if (!UserInterface().AskYesNo(m_source.path + UserTextIn(UserText::SourceChangedQuestion, UserLanguage::Japanese)))
    return report;
  return SaveTo(destination, /*acceptChangedSource=*/true);
}

bool CLumisanView::CanShowOriginal() const {
  // m_undo is painted in place of the picture and compared with it for changed spots, so both must
  // have the same size. A preview on screen has nothing to do with the undo copy.
  return g_bModified && !m_setAside && g_pImage && m_undo.GetWidth() == g_pImage->GetWidth() &&
         m_undo.GetHeight() == g_pImage->GetHeight();
}

// The method is 0 after a load or an undo, when there is no run whose changes could be visited.
bool CLumisanView::CanVisitChanges() const { return CanShowOriginal() && m_lastRunMethod != 0; }

void CLumisanView::FindSpotsOfLastRun() {
  // Cleared before the test below, so that spots from an earlier run do not survive when there is
  // nothing to compare.
  m_spots.clear();
  m_lastSpot = -1;
  // Nothing to compare with where no undo copy is kept (the batch), so the
  // search costs nothing there.
  if (!CanShowOriginal()) return;
  // Every change of a replaced pixel is a repair; the subtraction and the
  // median shift many pixels a little.
  const int tolerance = m_lastRunMethod == kMethodReplace ? 0 : kNoticeableChange;
  m_spots = FindChangedSpots(m_undo, *g_pImage, tolerance);
}

std::optional<CRect> CLumisanView::VisitChangedSpot(bool forward) {
  if (!CanVisitChanges()) return std::nullopt;
  const int count = static_cast<int>(m_spots.size());
  if (count == 0) return std::nullopt;
  // The first visit starts at the near end for its direction, and later ones wrap around. With 5
  // spots, going back from 0 gives (0 + 4) % 5 = 4, and going forward from 4 gives 0; adding count
  // - 1 avoids a negative remainder.
  if (m_lastSpot < 0 || m_lastSpot >= count)
    m_lastSpot = forward ? 0 : count - 1;
  else
    m_lastSpot = (m_lastSpot + (forward ? 1 : count - 1)) % count;
  return ShownOrientation().ToShown(m_spots[m_lastSpot], StoredSize());
}

void CLumisanView::OnRun() {
  // Set before the method runs because FindSpotsOfLastRun picks its tolerance by it. If the method
  // leaves g_bModified clear, CanShowOriginal is false and no spots are listed.
  m_lastRunMethod = m_settings.m_nMethod;
  m_lastSpot = -1;
  m_lastMethodRun = m_settings.m_nMethod;
  switch (m_settings.m_nMethod) {
    case kMethodReplace:
      ReplaceDefects(m_context);
      break;
    case kMethodDarkFrame:
      SubtractDarkFrame(m_context);
      break;
    case kMethodMedian:
      RunMedianFilter();
      break;
    default:
      break;
  }
  // Once, here: each visit then only steps through the list.
  FindSpotsOfLastRun();
}

void CLumisanView::RunMedianFilter() {
  CUserInterface& ui = UserInterface();
  // The filter works in place, so the copy must be made first or UndoProcessing would have nothing
  // to return to.
  KeepForUndo(m_context);
  CBusyScope busy(*this);
  ui.SetStatusText("メディアンフィルタを実行しています");
  m_processor.MedianFilter(*g_pImage);
  ui.RequestRepaint();
  // Both flags are needed: this one enables undo, and together with g_bProcessed it makes
  // HasUnsavedChanges ask before the picture is dropped.
  g_bModified = true;
  g_bProcessed = true;
  ui.SetStatusText("");
}

void CLumisanView::OnMarkLightPixel() {
  if (m_marks) {
    m_marks = 0;
  } else {
    // Opening a photo loads its map only while the replacement method is selected, so the map in
    // memory may belong to another photo.
    LoadMapForImage(m_map, m_settings, g_csFilePath);
    m_marks = 1;
  }
  UserInterface().RequestRepaint();
}

void CLumisanView::OnSelectModel() {
  const std::vector<CString> models = ListRegisteredModels();
  CString name = m_settings.m_csCCDModelSize;
  // The choice is made in a local name, so a cancelled dialog leaves the setting and the loaded
  // map alone.
  if (!m_host->ChooseRegisteredModel(models, &name)) return;
  m_settings.m_csCCDModelSize = name;
  LoadDefectMap(m_map, name, kLandscape);
  SetTitleFromPath();
  m_host->RefreshTitle();
  UserInterface().RequestRepaint();
}

RegistrationResult CLumisanView::RegisterFoundDefects(const GroupFindings& findings, bool merge) {
  // The leading :: reaches the free function; without it the name would find this member instead.
  return ::RegisterFoundDefects(m_context, findings, merge);
}

void CLumisanView::PreviewMap(const DefectMap& map) {
  // Overwrites the working map without keeping it, so a caller that wants the old map and mark
  // state back must save them first.
  m_map = map;
  m_marks = 1;
  UserInterface().RequestRepaint();
}

void CLumisanView::PrepareRegistration() { m_spare = *g_pImage; }

void CLumisanView::OnRegisterDefects() {
  // Taken before the dialog opens, because a picture loaded into the view from there replaces
  // *g_pImage.
  PrepareRegistration();
  m_host->ShowRegistrationDialog();
}

void CLumisanView::OnRegisterDarkFrame() {
  DarkFrameChoice choice;
  choice.file = m_settings.m_csDarkFrameFileName;
  if (!m_host->ChooseDarkFrame(&choice)) return;
  RegisterDarkFrame(m_settings, choice.file, choice.model, choice.width, choice.height);
  // Brings the method box in line with whatever method m_settings holds after the registration.
  SelectMethod(m_settings.m_nMethod);
}

void CLumisanView::OnSetup() {
  // The dialog edits this copy, so cancelling changes nothing. A new setting has to be copied both
  // here and back after the dialog, or the user's edit is lost.
  GeneralSettings values;
  values.backupOverWrite = m_settings.m_bBackupOverWrite;
  values.backupSaveAs = m_settings.m_bBackupSaveAs;
  values.backupFolder = m_settings.m_csBackupFolder;
  values.modelCheck = m_settings.m_bCCD_ModelCheck;
  values.sizeCheck = m_settings.m_bCCD_SizeCheck;
  values.jpegQuality = m_settings.m_nJpegQuality;
  values.portraitRight = m_settings.m_bPortraitRight;
  values.losslessSave = m_settings.m_bLosslessSave;
  values.interpolate = m_settings.m_bInterpolate;
  // Nothing is read again: the save in the photo's own coding finds the
  // picture as decoded in the photo's source (decoding its bytes when no
  // copy was kept).
  if (!m_host->EditGeneralSettings(&values)) return;
  m_settings.m_bBackupOverWrite = values.backupOverWrite;
  m_settings.m_bBackupSaveAs = values.backupSaveAs;
  m_settings.m_csBackupFolder = values.backupFolder;
  m_settings.m_bCCD_ModelCheck = values.modelCheck;
  m_settings.m_bCCD_SizeCheck = values.sizeCheck;
  m_settings.m_nJpegQuality = values.jpegQuality;
  m_settings.m_bPortraitRight = values.portraitRight;
  m_settings.m_bInterpolate = values.interpolate;
  SetLosslessSave(values.losslessSave);
}

// Works on whatever is on screen, which during a preview is the loaded preview picture and not the
// photo set aside.
bool CLumisanView::DetectDefectsOnCurrentPicture() { return DetectDefects(m_context, *g_pImage); }

RegistrationResult CLumisanView::RegisterDefectMapFromDialog(const CString& path, const CString& model, int width,
                                                             int height, int level) {
  return RegisterDefectMap(m_context, path, model, width, height, level);
}
