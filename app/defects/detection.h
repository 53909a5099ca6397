// Defect detection on a dark-noise picture and registration of the three
// defect maps of a camera model and image size.
#pragma once

#include "defects/defect_context.h"

#include <platform/cstring.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// More defects than this end a detection.
constexpr int kMaxDefects = 30000;
// The level a failed detection leaves, so that the next try is less sensitive.
constexpr int kLevelAfterTooManyDefects = 40;

// What a detection compares with the level: the luminance (the default),
// or each channel, so that a saturated blue site (luminance about 30) is
// found at any level below 255.
enum class DetectionRule { Luminance, AnyChannel };

// Finds every pixel whose luminance (or, by rule, any channel) is strictly
// above level, scanning rows bottom-up and each row left to right, and
// appends its packed position and value. Stops and returns false as soon as
// more than kMaxDefects were found; *count is then kMaxDefects + 1 and the
// lists hold what was found so far.
bool FindDefects(const CDib32& image, int level, std::vector<std::uint32_t>& positions,
                 std::vector<std::uint32_t>& values, std::int32_t* count,
                 DetectionRule rule = DetectionRule::Luminance);

// How many pixels of image have each luminance (0..255), the luminance
// detection compares against the level.
using LuminanceHistogram = std::array<std::uint32_t, 256>;
LuminanceHistogram CountLuminances(const CDib32& image);
// The same count of each pixel's brightest channel, which the per-channel
// detection compares.
LuminanceHistogram CountBrightestChannels(const CDib32& image);
// The defects FindDefects finds at level in the picture of histogram: its
// pixels strictly above the level, counted past the limit too.
std::int64_t DefectsAboveLevel(const LuminanceHistogram& histogram, int level);

// Refills the context's map from image at the map's level, by luminance, or
// by every channel when the settings' m_bPerChannel is on. Success turns the
// marks on and asks for a repaint. Too many defects: a notice, both lists
// empty, level 40, false; count keeps the value at which the limit was hit.
bool DetectDefects(DefectContext& context, const CDib32& image);

// What a registration did. The notice tells the user; callers that must
// tell more (the batch's exit status) read it here.
struct RegistrationResult {
  bool ran = false;              // false: it stopped before any map file was touched
  std::vector<CString> written;  // map files of the new set, landscape first
  std::vector<CString> missing;  // map and footprint files of the new set that could not be made
  bool earlierSetKept = false;   // the new set was incomplete: the maps it replaced are back
  bool Complete() const { return ran && missing.empty(); }
};

// Registers the maps of the dark-noise JPEG at path for model at width x
// height (the values of the registration dialog; a level of 0 counts as 1):
// detection on the picture and on two losslessly rotated temporary copies,
// the three map files written, the temporaries removed, the landscape map
// loaded and the new name selected. An empty path or model only sets the
// level and the map size. A model that would make an unsafe file name is
// refused with a notice before anything is touched. A registration holds
// the maps lock alone (two at once could leave the three maps of a name from
// two dark-noise pictures, a reader could pair a new map with an old one):
// it waits for the others, letting events through, and gives up with a
// notice after a minute. The rotated copies get
// names of their own, so that no file of the folder is overwritten. Beside
// each map its footprints are written (defects/footprints.h), grown
// through the exposure above its noise floor; they belong to the set, so a
// footprint file that cannot be written is listed in missing as a map is.
RegistrationResult RegisterDefectMap(DefectContext& context, const CString& path, const CString& model, int width,
                                     int height, int level);
