// What the dialogs and the batch show and check about a camera file before
// using it as a dark-noise exposure or a dark frame.
#pragma once

#include <platform/cstring.h>

// The refusal of a file without an EXIF block.
constexpr const char* kNotExifMessage = "Exifファイルではありません。\r\n処理を中止します\r\n\r\n";

// Maker and model from the file's EXIF block wherever it stands before the
// scan (read into the process-wide record), size from its JPEG header.
struct ImageFileInfo {
  CString maker;
  CString model;
  int width = 0;
  int height = 0;
  float exposureTime = -1.0f;
  // The exposure time as the dark-frame page shows it ("%3.1f sec.").
  CString ExposureText() const;
};
ImageFileInfo ReadImageFileInfo(const CString& path);
