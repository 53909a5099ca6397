// Pixel replacement: every defect of the loaded map takes the value of the
// pixel directly above it, a vertical run of defects the value of the first
// good pixel above the run.
#pragma once

#include "defects/defect_context.h"

#include <cstdint>
#include <vector>

class CDib32;

// The menu command "実行" of the pixel-replacement method: the camera checks
// (when switched on) against the map's registered name, the map for the
// file's orientation, then every defect replaced in the current picture with
// the undo copy taken first. Declining a check, or no registered name, ends
// it with the picture unchanged. With m_bInterpolate the map's footprints
// (defects/footprints.h: the file beside the map, or the positions, with the
// ring of the save mode: four pixels when m_bLosslessSave keeps the
// untouched blocks, one otherwise) are filled from their surroundings instead
// (defects/footprint_fill.h).
void ReplaceDefects(DefectContext& context);

// Replaces every listed defect of image (positions as in DefectMap) so that
// the result is that of filling each vertical run from its top end
// downwards: each listed pixel ends with the value of the first unlisted
// pixel above it, or 0 when the run reaches the top of the picture.
void ReplaceDefectPixels(CDib32& image, const std::vector<std::uint32_t>& positions);

// Copies the pixel one row higher in the picture into the defect at column x
// and stored row value y (height - row, row bottom-up). Pixels outside the
// picture read 0 and are not written.
void ReplacePixel(CDib32& image, int x, int y);
