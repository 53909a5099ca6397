// CLumisanView: the program's single view and, in practice, its controller.
// It creates the shared picture (g_pImage), owns the defect map, the undo and
// spare copies, the open photograph's source (image/photo_source.h) and the
// image helper, makes the one save both front ends call (SaveTo), keeps the
// selected method, dispatches the commands and decides their enabled and
// checked state, reads the settings when it is created and writes them back
// when it is destroyed.
// It knows no toolkit: the window around it is a CViewHost, the user is
// reached through UserInterface().
#pragma once

#include "core/app_state.h"
#include "core/settings.h"
#include "defects/defect_context.h"
#include "defects/defect_finder.h"
#include "defects/defect_map.h"
#include "defects/detection.h"
#include "document/commands.h"
#include "document/view_geometry.h"
#include "document/view_host.h"
#include "exif/photo_facts.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/orientation.h"
#include "image/photo_source.h"

#include <platform/cstring.h>
#include <platform/geometry.h>

#include <optional>

class CDC;
class CLumisanDoc;
class CProfile;

// The notice for a photograph whose data ends before the picture is complete
// (it opens with a grey lower part); said once per open.
CString CutShortNotice(const CString& path);

class CLumisanView {
 public:
  // Creates g_pImage and the two copies (1 x 1 each); the host and profile
  // must outlive the view.
  CLumisanView(CViewHost* host, CProfile* profile);
  ~CLumisanView();
  CLumisanView(const CLumisanView&) = delete;
  CLumisanView& operator=(const CLumisanView&) = delete;
  // The document whose save commands the save question uses.
  void SetDocument(CLumisanDoc* doc);

  // Window creation: reads the settings (loading the selected landscape map
  // right after the registered name) and sets the title to "Lumisan".
  void OnCreate();
  // Window destruction: writes the settings back in table order. Safe to call
  // more than once (every normal way out of the program calls it).
  void OnDestroy();
  // Scroll extent 100 x 100 and the method's name in the method box.
  void OnInitialUpdate();
  // The client area changed size.
  void OnSize();

  // The framework opened a document: the document set g_csFilePath. With
  // unsaved work the save question comes first (QueryDiscard); when it
  // keeps the photo, g_csFilePath goes back to it.
  void OnDocumentOpened();
  // Files dropped on the view, in order; each one opened joins the recent
  // list. An answer that keeps the photo on screen ends the drop there.
  void OnDropFiles(const std::vector<CString>& paths);
  // Loads g_csFilePath (after every open, and for the reload command once
  // the save question let the work go; it asks nothing itself). A file
  // that yields no picture changes nothing but g_csFilePath, which goes back
  // to the last loaded path: the picture, title and flags stay, so a later
  // save still goes to the file they belong to. The previous picture is
  // therefore kept until the new one has decoded (two pictures at once).
  void OpenCurrentFile();
  void UndoProcessing();

  CommandState QueryCommand(UINT id) const;
  // Runs a command the view serves; false for ids it does not serve.
  bool OnCommand(UINT id);
  // The main frame's method box picked an entry (its text).
  void OnMethodBoxSelection(const CString& text);

  // Draws the picture at the scroll position and, when on, the marks.
  void Paint(CDC* dc);
  // The box of every defect mark in window coordinates at this scale and
  // scroll position.
  std::vector<CRect> MarkBoxes() const;
  // The fit-to-window scale for the current picture and client area.
  double FitScale() const;
  // Where the picture stands in the window now.
  ViewGeometry Geometry() const;
  // One zoom step in or out keeping the picture point under anchor (a
  // window point: the pointer for the wheel, the centre for the keys).
  // Leaves fit-to-window.
  void ZoomIn(CPoint anchor);
  void ZoomOut(CPoint anchor);
  // A picture is on screen: an open file or a registration preview.
  bool HasPicture() const { return !m_lastLoadedPath.IsEmpty(); }
  bool IsBusy() const { return m_busy != 0; }
  // With no file open the background is the workspace colour, black otherwise.
  bool ShowsFileBackground() const { return !g_csFilePath.IsEmpty(); }

  // The photo after (or before) the open one: among the files opened
  // together when it is one of them (SetBrowseList), otherwise in its
  // folder, in the file dialog's order (document/folder_browse.h), without
  // going round the end. The save question comes first. A file the codec
  // refuses is passed over without a notice; a declined camera check stops
  // there. False when nothing further opened.
  bool BrowsePhoto(bool forward);
  // The files opened together from the file manager.
  void SetBrowseList(std::vector<CString> files) { m_browseList = std::move(files); }

  // What the open photo's EXIF block says (camera, date, exposure, lens,
  // orientation); all defaults while a preview is on screen.
  const PhotoFacts& Facts() const;
  // The picture pixel under a window point, as stored in the file: column
  // and row from the top-left, and its colour 0x00RRGGBB; nullopt outside
  // the picture.
  struct PixelReadout {
    int x = 0;
    int y = 0;
    std::uint32_t colour = 0;
  };
  std::optional<PixelReadout> PixelUnder(CPoint window) const;

  // Processing that no completed save has written yet, also while a
  // registration preview stands in front of the processed photo.
  bool HasUnsavedChanges() const;
  // Before the processed photo gives way (quitting, opening or dropping
  // another file, reloading, browsing): with unsaved changes, the save
  // question about it with a third answer, キャンセル; Yes
  // saves it under a name the user picks (the save dialog proposes its
  // own). While a registration preview stands in its place the question is
  // about the photo set aside for it; a processed preview alone asks
  // nothing. False to keep the photo: on キャンセル, and on Yes when the save
  // dialog was cancelled or the save failed, so that no work is lost
  // without the user saying so. A photo saved since its processing asks
  // nothing.
  bool QueryDiscard();
  bool QueryClose() { return QueryDiscard(); }
  // The reload command: the file again from disk, after the save question.
  void OnReload();
  // The end of a registration preview (its OK or cancel): the photo set
  // aside for it comes back as it was, with its unsaved processing and its
  // undo copy; an unprocessed one is read again from its file.
  void ReturnToPhoto();

  // The picture before the last processing (the undo copy) in place of the
  // processed one: on screen only, every command still works on the
  // processed picture. There is one while the processing can be undone.
  bool CanShowOriginal() const;
  void SetShowingOriginal(bool on) { m_showOriginal = on; }
  bool ShowingOriginal() const { return m_showOriginal && CanShowOriginal(); }
  // After a method ran, the spots it changed (FindChangedSpots, found once
  // when it ran) can be visited one by one.
  bool CanVisitChanges() const;
  // The spot after (or before) the one visited last, in reading order of
  // the stored picture and round the end, as its box in the upright
  // picture's coordinates; nullopt when there is none. The subtraction and
  // the median shift many pixels a little; only changes of more than
  // kNoticeableChange levels make their spots. Paint rings the visited spot.
  std::optional<CRect> VisitChangedSpot(bool forward);
  // The visited spot's number from 1 (0: none visited) and the count.
  int VisitedSpotNumber() const { return CanVisitChanges() && m_lastSpot >= 0 ? m_lastSpot + 1 : 0; }
  int ChangedSpotCount() const { return CanVisitChanges() ? static_cast<int>(m_spots.size()) : 0; }
  // The ring around the visited spot, in window coordinates.
  std::optional<CRect> VisitedSpotRing() const;

  // How the picture is shown: upright by its EXIF orientation unless the
  // stored orientation is asked for. The stored pixels, the repair, the
  // map choice and the saved file never change with it; everything drawn
  // and every window point follows it.
  Orientation ShownOrientation() const;
  void SetStoredOrientation(bool on) { m_storedOrientation = on; }
  bool StoredOrientation() const { return m_storedOrientation; }
  CSize StoredSize() const;
  CSize ShownSize() const;
  // A point of the upright picture in window coordinates.
  CPoint PictureToWindow(CPoint shown) const;
  static constexpr int kNoticeableChange = 32;

  // Operations the registration dialog uses.
  void SetBusy(bool busy) { m_busy = busy ? 1 : 0; }
  void SetFitWindow();
  void SetLevel(int level) { m_map.level = level; }
  int Level() const { return m_map.level; }
  void SetMarks(bool on) { m_marks = on ? 1 : 0; }
  bool MarksOn() const { return m_marks != 0; }
  // Loads a file into the current picture without making it the open file;
  // the open file's picture is set aside until the next open. False when
  // the file yields no picture; nothing then changes.
  bool LoadIntoCurrentPicture(const CString& path);
  bool DetectDefectsOnCurrentPicture();
  RegistrationResult RegisterDefectMapFromDialog(const CString& path, const CString& model, int width,
                                                 int height, int level);
  // Registers the maps of defects found from photos (RegisterFoundDefects).
  RegistrationResult RegisterFoundDefects(const GroupFindings& findings, bool merge);
  // Shows the map on the current picture with the marks, without writing
  // anything (the photo finder's preview); the view's own map comes back
  // with the next load of a map.
  void PreviewMap(const DefectMap& map);
  // Before the registration dialog is shown: keep the picture aside.
  void PrepareRegistration();
  void SelectMethod(int method);
  // Whether the methods copy the picture for undo first (on unless turned
  // off by a host where nothing can undo).
  void SetKeepsUndo(bool keeps) { m_context.keepsUndo = keeps; }
  // Whether a load in the photograph's own coding keeps the decoded
  // original beside the picture (on unless turned off): it spares the save
  // a second decode, at the cost of a second picture's memory; a host that
  // opens one file after another and saves each once (the batch) does
  // better without.
  void SetKeepsOriginal(bool keeps) { m_keepsOriginal = keeps; }

  // Turns the save in the photograph's own coding on or off: the setting,
  // and whether each load keeps the decoded original for it (without one,
  // such a save decodes the source's bytes again).
  void SetLosslessSave(bool on);
  // Whether a save leaves the copy of the EXIF block in the temporary
  // folder (on unless a host where nobody looks there turns it off).
  void SetLeavesApp1Copy(bool leaves) { m_leavesApp1Copy = leaves; }

  // The save both front ends call (through CViewHost::SaveWithExif): the
  // picture g_pImage with the open photograph's source to destination, with
  // the options assembled here from the settings and the last method run.
  // On success g_bProcessed is cleared and, when the save wrote over the
  // source, the written file becomes the current source, so the next save
  // (after an undo and another run too) finds the file it read. Nothing is
  // shown: the host presents the report. acceptChangedSource: the user
  // agreed to save although the file on disk is no longer the one opened
  // (see SavePhoto).
  SaveReport SaveTo(const CString& destination, bool acceptChangedSource = false);
  // What every save calls just before it writes (SaveOptions::beforeWrite)
  // until cleared: the document's backup of the file a save over the open
  // photograph replaces.
  void SetBeforeWrite(std::function<bool()> beforeWrite) { m_beforeWrite = std::move(beforeWrite); }
  // The window's save: SaveTo, and when the file on disk is no longer the
  // one opened, the question (path + SourceChangedQuestion); Yes saves the
  // photograph as opened and processed, No leaves everything as it was
  // (the report then says SourceChanged).
  SaveReport SaveAsking(const CString& destination);
  // The photograph the picture was opened from (empty before the first
  // open); a preview never replaces it.
  const PhotoSource& Source() const { return m_source; }
  // The open photograph's data ended before its picture was complete.
  bool LastLoadEndedEarly() const { return m_source.endedEarly; }
  // Whether the last method run since the file was opened changed every
  // block of the picture (the median filter); undo clears it.
  bool WholePictureProcessed() const { return m_lastMethodRun == kMethodMedian; }

  int Method() const { return m_settings.m_nMethod; }
  bool FitWindow() const { return m_settings.m_bFitWindow; }
  bool RunEnableOverride() const { return m_runEnableOverride != 0; }
  const CString& LastLoadedPath() const { return m_lastLoadedPath; }
  const CString& RegisteredName() const { return m_settings.m_csCCDModelSize; }
  Settings& GetSettings() { return m_settings; }
  const Settings& GetSettings() const { return m_settings; }
  DefectMap& Map() { return m_map; }
  const DefectMap& Map() const { return m_map; }
  CDibProcessor& Processor() { return m_processor; }
  CViewHost* Host() const { return m_host; }

 private:
  // Command handlers.
  void OnFitWindow();
  void OnMethodReplace();
  void OnMethodDarkFrame();
  void OnMethodMedian();
  void OnActualSize();
  void OnZoomIn();
  void OnZoomOut();
  void OnNextPhoto();
  void OnPrevPhoto();
  void OnRun();
  void OnMarkLightPixel();
  void OnSelectModel();
  void OnRegisterDefects();
  void OnRegisterDarkFrame();
  void OnSetup();
  void RunMedianFilter();
  void FindSpotsOfLastRun();
  void OnStoredOrientation();

  // Decodes path into picture (a preview, never a photograph's source);
  // false when it yields no picture.
  bool LoadPicture(const CString& path, CDib32& picture);
  CString SaveQuestion() const;
  // The photo the save commands and the save question are about: the one
  // set aside while a preview is on screen, the last loaded one otherwise.
  const CString& PhotoPath() const { return m_setAside ? m_setAside->path : m_lastLoadedPath; }
  // Saves the processed photo under a name the user picks; true when a
  // save completed.
  bool SaveProcessedPhoto();
  bool MethodNeedsChecks() const;
  // Steps 2-4 of opening: false (with g_csFilePath put back) to stop.
  bool CheckBeforeOpening();
  void ApplyFitScale();
  // Sets g_dScale, keeping the picture point under anchor where it is.
  void ChangeScale(double scale, CPoint anchor);
  // The pointer when it is over the view, the client area's centre otherwise.
  CPoint ZoomAnchor() const;
  CPoint ClientCentre() const;
  void UpdateScrollSizes();
  void SetTitleFromPath();

  struct CommandRule;
  static const CommandRule* FindCommand(UINT id);

  CViewHost* m_host;
  CProfile* m_profile;
  CLumisanDoc* m_doc = nullptr;

  // In the order the view holds them.
  int m_busy = 0;
  CDibProcessor m_processor;
  CPoint m_drawOrigin{0, 0};
  DefectMap m_map;
  int m_marks = 0;
  CDib32 m_undo;
  CDib32 m_spare;
  CString m_lastLoadedPath;
  int m_runEnableOverride = 0;
  // The open file's picture while a registration preview is on screen.
  struct SetAsidePicture {
    CDib32 picture;
    CString path;
    bool modified = false;
    CDib32 undo;  // the registration's detection takes the undo copy
  };
  std::optional<SetAsidePicture> m_setAside;
  bool m_showOriginal = false;
  int m_lastRunMethod = 0;  // the method of the last "実行"
  int m_lastSpot = -1;      // index of the changed spot visited last
  int m_lastMethodRun = 0;  // 0: none since the file was opened or undo
  std::vector<CString> m_browseList;
  PhotoFacts m_facts;  // of m_source
  bool m_quietRefusal = false;  // browsing: a refused file is passed over
  bool m_openDeclined = false;  // the last open stopped at a camera check
  bool m_storedOrientation = false;
  std::vector<CRect> m_spots;  // of the last run, stored picture's coordinates
  PhotoSource m_source;  // the open photograph's, from its load or the last save over it
  bool m_leavesApp1Copy = true;
  std::function<bool()> m_beforeWrite;
  Settings m_settings;  // the persistent settings
  bool m_settingsRead = false;
  bool m_keepsOriginal = true;
  DefectContext m_context;  // what the defect operations share with the view
};
