// The program's shared state. The view creates the picture and owns it for
// its whole life; the flags are read and written by the methods, the
// document and the EXIF save. One user-interface thread uses them.
#pragma once

#include <platform/cstring.h>

class CDib32;

extern CDib32* g_pImage;     // the current picture; nullptr before the view exists
extern CString g_csFilePath; // path of the open file, empty when none
extern CString g_csTitle;    // main window title: "Lumisan - " followed by the path
extern bool g_bModified;     // unsaved processing on the picture
extern bool g_bProcessed;    // a method has run since the file was opened; enables saving
extern double g_dScale;      // display scale, 1.0 = actual size
