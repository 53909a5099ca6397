// A picture coded by libjpeg itself, with the test's own settings: the
// independent writer that tests hold the codec against, and their maker of
// codings the codec does not write (arithmetic, progressive, odd sampling).
#pragma once

#include "image/dib32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

// configure runs after jpeg_set_defaults and before jpeg_start_compress;
// writeMarkers after jpeg_start_compress, before the first row. The picture's
// bottom-up rows are written top row first. Library errors end the test
// program (the standard error manager): the settings are the test's own.
inline std::vector<std::uint8_t> LibraryJpeg(
    const CDib32& picture, const std::function<void(jpeg_compress_struct&)>& configure,
    const std::function<void(jpeg_compress_struct&)>& writeMarkers = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.GetWidth());
  info.image_height = static_cast<JDIMENSION>(picture.GetHeight());
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  configure(info);
  jpeg_start_compress(&info, TRUE);
  if (writeMarkers) writeMarkers(info);
  for (int row = picture.GetHeight() - 1; row >= 0; --row) {
    JSAMPROW pointer = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(picture.Row(row)));
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}
