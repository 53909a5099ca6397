// Command identifiers of the menu, toolbar and accelerators, and the one
// table that says which of them the view serves and when each is enabled or
// checked. The shell builds its actions from these ids and asks the view for
// their state in one place.
#pragma once

#include <platform/types.h>

// The framework's standard commands.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FILE_MRU_FIRST = 57616;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
constexpr UINT ID_TOOLBAR_UNUSED = 32771;  // toolbar buttons without a handler
constexpr UINT ID_MARK_LIGHT_PIXEL = 32772;
constexpr UINT ID_RUN = 32774;
constexpr UINT ID_SELECT_MODEL = 32778;
constexpr UINT ID_SETUP = 32779;
constexpr UINT ID_METHOD_REPLACE = 32788;
constexpr UINT ID_METHOD_DARK_FRAME = 32789;
constexpr UINT ID_METHOD_MEDIAN = 32791;
constexpr UINT ID_REGISTER_DEFECTS = 32793;
constexpr UINT ID_REGISTER_DARK_FRAME = 32794;
constexpr UINT ID_FIT_WINDOW = 32796;
constexpr UINT ID_ACTUAL_SIZE = 32797;
constexpr UINT ID_TOOLBAR_UNUSED2 = 32798;  // toolbar button without a handler
constexpr UINT ID_HOME_PAGE = 32799;
constexpr UINT ID_RELOAD = 32800;
constexpr UINT ID_HELP_INDEX = 32801;
constexpr UINT ID_SHOW_ORIGINAL = 32802;  // the picture before processing
constexpr UINT ID_NEXT_CHANGE = 32803;    // "次の修正箇所"
constexpr UINT ID_PREV_CHANGE = 32804;    // "前の修正箇所"
// Zoom steps beside fit and actual size.
constexpr UINT ID_ZOOM_IN = 32820;
constexpr UINT ID_ZOOM_OUT = 32821;
// Browsing the folder (or the files opened together), as photo viewers do.
constexpr UINT ID_NEXT_PHOTO = 32830;
constexpr UINT ID_PREV_PHOTO = 32831;
constexpr UINT ID_FULL_SCREEN = 32832;
constexpr UINT ID_VIEW_INFO_PANEL = 32833;       // the photo's camera, date, exposure
constexpr UINT ID_VIEW_STORED_ORIENTATION = 32834;  // ignore the EXIF orientation
constexpr UINT ID_FIND_DEFECTS = 32835;  // hot pixels found from ordinary photos

// Controls and bars of the main frame. The toolbar and the status bar carry
// the framework's bar ids, which are also the ids of the commands that show
// and hide them.
constexpr UINT AFX_IDW_TOOLBAR = ID_VIEW_TOOLBAR;
constexpr UINT AFX_IDW_STATUS_BAR = ID_VIEW_STATUS_BAR;
constexpr UINT IDW_METHOD_BAR = 109;
constexpr UINT IDW_INSPECTION_BAR = 119;  // the picture before and the changed spots
constexpr UINT IDC_METHOD_BOX = 1030;
constexpr UINT ID_INDICATOR_PROGRESS = 110;
constexpr UINT ID_INDICATOR_STATUS = 111;

// The noise-reduction methods, as stored in m_nMethod.
constexpr int kMethodReplace = 1;
constexpr int kMethodDarkFrame = 2;
constexpr int kMethodMedian = 3;

// The method's name as the method box lists it; empty for an unknown method.
const char* MethodName(int method);
// The method a method-box text names; 0 for any other text.
int MethodFromName(const char* name);

struct CommandState {
  bool handled = false;  // some handler serves the command
  bool enabled = false;
  bool checked = false;
};
