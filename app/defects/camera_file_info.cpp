/*
 * Gathers a camera file's EXIF details and pixel size into one value, overwriting the shared EXIF
 * record on the way.
 */
#include "defects/camera_file_info.h"

#include "exif/exif_reader.h"
#include "image/jpeg_file.h"

CString ImageFileInfo::ExposureText() const { return CString::Formatted("%3.1f sec.", exposureTime); }

ImageFileInfo ReadImageFileInfo(const CString& path) {
  ImageFileInfo info;
  CExifInfo& exif = TheExifInfo();
  exif.ReadExifFromSegments(path);
  info.maker = exif.m_csMake;
  info.model = exif.m_csModel;
  info.exposureTime = exif.m_fExposureTime;
  // Both are zeroed together, so a failed read leaves no half-set size.
  if (!JpegFile::GetDimensions(path, info.width, info.height)) info.width = info.height = 0;
  return info;
}
