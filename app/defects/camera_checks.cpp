/*
 * Looks for the current file's EXIF model and pixel size as substrings of a registered text, and
 * turns a mismatch into a question whose answer becomes the result.
 */
#include "defects/camera_checks.h"

#include "core/app_state.h"
#include "core/user_interface.h"
#include "exif/exif_reader.h"
#include "image/jpeg_file.h"

bool CheckCameraModel(const CString& expected) {
  CExifInfo& exif = TheExifInfo();
  exif.ReadExifFromSegments(g_csFilePath);
  if (expected.Find(exif.m_csModel) >= 0) return true;
  return UserInterface().AskYesNo(expected + "で撮影した画像ではないようです。" + "\r\n正しい機種を選択してください。" +
                                  "\r\n\r\n続けますか？\r\n");
}

bool CheckImageSize(const CString& expected) {
  int width = 0;
  int height = 0;
  // Both are reset together, so a failed read cannot leave half a size behind.
  if (!JpegFile::GetDimensions(g_csFilePath, width, height)) width = height = 0;
  if (expected.IsEmpty()) return false;
  if (expected.Find(CString::Formatted("%d", width)) >= 0 && expected.Find(CString::Formatted("%d", height)) >= 0)
    return true;
  return UserInterface().AskYesNo(expected + "の画像サイズで撮影した画像ではないようです。" +
                                  "\r\n「機種の選択」で正しい画像サイズを選択してください。" + "\r\n\r\n続けますか？\r\n");
}
