// The save in the photograph's own coding, as SavePhoto runs it when the
// repair mode is on.
#pragma once

#include "exif/exif_save.h"

#include <cstdint>
#include <vector>

// Encodes picture in the coding of source: the changed blocks repaired
// against the source's original, or the whole picture re-encoded with the
// source's tables when options.wholePictureChanged. format is the
// destination's. True with the new file in bytes and report's mode and
// block counts set; false, with bytes empty and report's fallback saying
// why, when the usual save must be made.
bool EncodeInOwnCoding(const PhotoSource& source, const CDib32& picture, ImageFormat format,
                       const SaveOptions& options, std::vector<std::uint8_t>& bytes, SaveReport& report);
