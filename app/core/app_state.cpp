/*
 * Gives the shared variables their starting values: no picture, nothing modified, actual size.
 */
#include "core/app_state.h"

CDib32* g_pImage = nullptr;
CString g_csFilePath;
CString g_csTitle;
bool g_bModified = false;
bool g_bProcessed = false;
double g_dScale = 1.0;
