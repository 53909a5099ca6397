// The save in the photograph's own coding, as SaveWithExif runs it when the
// repair mode is on.
#pragma once

#include "exif/exif_save.h"

#include <cstdint>
#include <vector>

// The codec's own rule for the format it writes.
bool CodecWritesJpeg(const CString& name);

// Encodes picture in the coding of source, whose whole file is sourceBytes:
// the changed blocks repaired, or the whole picture re-encoded with the
// source's tables when options.wholePictureChanged. True with the new file
// in bytes and report's mode and block counts set; false, with bytes empty
// and report.fallbackNotice saying why, when the usual save must be made.
bool EncodeInOwnCoding(const CDibProcessor& processor, const CDib32& picture, const CString& source,
                       const CString& destination, const std::vector<std::uint8_t>& sourceBytes,
                       const SaveOptions& options, std::vector<std::uint8_t>& bytes, SaveReport& report);
