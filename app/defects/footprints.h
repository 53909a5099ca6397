// Footprints: the pixels a repair fills. A hot pixel is not one pixel in a
// photograph: demosaicing and chroma subsampling spread it over a spot a few
// pixels wide, and only its brightest pixels pass a detection level. Each
// defect is therefore grown to its spot before it is filled
// (defects/footprint_fill.h), and every pixel outside the footprints is left
// alone.
//
// Footprints come from a defect map (each position grown through the pixels
// that stand out of the dark-noise exposure: its spot), or from a dark frame
// alone (every pixel that stands out); either then gets a ring, whose width
// depends on how the photo is saved (RepairRing). A pixel "stands out" when,
// in any channel, it exceeds the median of its 5 x 5 neighbourhood in that
// channel by more than the exposure's noise floor.
//
// Registration stores the spots of each map in a file of their own beside
// the map (FootprintFilePath), so that map files stay as they were and
// readable by every earlier version. The finder of defects in photos
// (defects/defect_finder.h) stores its spots the same way.
#pragma once

#include <platform/cstring.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDib32;
struct DefectMap;

struct Footprints {
  int width = 0;
  int height = 0;
  // Pixel indices c + r * width, rows bottom-up as in CDib32; sorted, each
  // once, all inside width x height.
  std::vector<std::uint32_t> pixels;

  bool IsEmpty() const { return pixels.empty(); }
  bool operator==(const Footprints&) const = default;
};

// How far a spot reaches from its defect (Chebyshev pixels) before its ring:
// a bilinear or directional demosaic spreads a site two pixels, 4:2:2
// chroma one more across.
constexpr int kMaxSpotReach = 3;

// The level above which a pixel's excess over its local median is no longer
// the exposure's noise: "ノイズの上限" of the registration dialog, and the
// detection level it suggests: above the largest excess the exposure's
// noise reaches, so that a footprint never holds a clean pixel. Estimated
// from a regular sample of the picture (about 200000 pixels, at most one
// in 16) by the mean distance of each channel from its local median, which
// the hot pixels hardly move. At least 1, at most 254; a 0 x 0 picture gives 1.
int NoiseFloor(const CDib32& darkNoise);

// The largest excess of the pixel (c, r) over the 5 x 5 median of its own
// neighbourhood (cut at the picture's edges), in any channel; 0 or more.
int ExcessOverLocalMedian(const CDib32& picture, int c, int r);

// The ring a repair puts around each spot. A picture saved whole needs one
// pixel. The block mode keeps every block the repair does not touch, and in
// the blocks it touches the original's quantization of the spike rang
// beyond the spot: filling four pixels around it takes most of that
// ringing out with the spike (bench/repair_quality, bilinear demosaic, at
// the suggested level: 3.4 % of the detected hot pixels stay clearly
// visible in block mode, against 11.7 % with a ring of one).
constexpr int kRepairRing = 1;
constexpr int kBlockModeRepairRing = 4;
inline int RepairRing(bool blockMode) { return blockMode ? kBlockModeRepairRing : kRepairRing; }

// The footprints with every pixel within ring (Chebyshev) of them added.
Footprints WithRing(const Footprints& footprints, int ring);

// Every defect position (as in DefectMap: column | (height - row) << 16) on
// a width x height picture, grown through 8-connected pixels of darkNoise
// (when given, and of the same size) that stand out by more than
// noiseFloor, up to kMaxSpotReach from the position, then by a ring of ring
// pixels. Positions outside the picture are left out.
Footprints GrowFootprints(const std::vector<std::uint32_t>& positions, int width, int height,
                          const CDib32* darkNoise, int noiseFloor, int ring = kRepairRing);

// The spots of a dark frame on its own: every pixel that stands out by more
// than noiseFloor, with a ring of ring pixels. Where the dark frame is
// black the footprint is empty, so its noise never reaches a photograph.
// More than maxPixels standing out (a frame that is no dark frame) gives
// false and empty footprints.
bool FootprintsOfDarkFrame(const CDib32& darkFrame, int noiseFloor, Footprints& footprints, int ring = kRepairRing,
                           std::size_t maxPixels = 2000000);

// The file of footprints beside the map file of (name, orientation):
// the map's path followed by ".fp"; empty where the map path is.
CString FootprintFilePath(const CString& name, int orientation);

// Ties a footprint file to the map it was grown from (FNV-1a over the
// positions, in list order): a map registered again by a version that
// writes no footprints leaves a file that no longer fits, and is not used.
std::uint32_t PositionsHash(const std::vector<std::uint32_t>& positions);

// Byte layout (little-endian): "LMFP", u32 version 1, u32 width, u32
// height, u32 positions hash of the map, u32 n, then n x u32 pixel indices
// (ascending). Decode refuses (false, reason, outputs unchanged) a wrong tag
// or version, a truncated list, indices out of order or outside the
// picture. Keep the two in step.
std::vector<std::uint8_t> EncodeFootprints(const Footprints& footprints, std::uint32_t positionsHash);
bool DecodeFootprints(const std::uint8_t* data, std::size_t size, Footprints* out, std::uint32_t* positionsHash,
                      std::string* reason = nullptr);

// The footprints of map (grown from its positions), written beside its map
// file of (name, orientation) with the map's positions hash, all or
// nothing; false with the reason when it cannot be written.
bool SaveMapFootprints(const DefectMap& map, const Footprints& footprints, const CString& name, int orientation,
                       std::string* reason = nullptr);

// The footprints to repair a width x height picture with map (loaded for
// orientation): the spots stored beside the map when they fit it (same map,
// same size), otherwise its positions alone; either with a ring of ring.
// The registration stores the spots without a ring (ring 0), so that each
// save mode puts its own around them.
Footprints MapFootprints(const DefectMap& map, int orientation, int width, int height, int ring = kRepairRing);

// The footprints of a dark frame placed on a width x height picture as the
// subtraction places the frame (bottom-left corners together); the part of
// either outside the other is left out.
Footprints PlaceFootprints(const Footprints& footprints, int width, int height);
