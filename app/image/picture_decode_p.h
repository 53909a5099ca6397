// Decoding JPEG bytes straight into a CDib32, shared by the loads of
// CDibProcessor and the decoded original of a PhotoSource, so that both give
// the same pixels.
#pragma once

#include "core/file_io.h"

#include <cstddef>
#include <cstdint>

class CDib32;

// target becomes the picture (0 x 0 on failure). scaleDenominator as the
// library's 1/N scaling. *endedEarly as for DecodeJpegBytes.
IoResult DecodeJpegIntoPicture(const std::uint8_t* data, std::size_t size, const char* name, int scaleDenominator,
                               CDib32& target, bool* endedEarly);
