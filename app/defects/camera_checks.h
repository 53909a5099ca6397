// The checks that a photograph comes from the camera model and image size a
// map or dark frame was registered for. Both read the file at g_csFilePath
// and ask the user before going on with a foreign picture.
#pragma once

#include <platform/cstring.h>

// True when expected contains the EXIF model name of the file (an empty or
// missing model is contained in every text) or the user answers Yes. The
// block is looked for wherever it stands before the scan, so that a foreign
// camera's photograph whose block sits behind an ICC or XMP segment is not
// taken for one without a model.
bool CheckCameraModel(const CString& expected);

// False without a question when expected is empty. True when expected
// contains the file's width and height as decimal substrings (so a portrait
// file of the registered size passes too; an unreadable file counts as 0 x 0)
// or the user answers Yes.
bool CheckImageSize(const CString& expected);
