// DefectMap: the defective (always bright) pixel positions of one camera
// model at one image size, and the map files that store them.
//
// Each registered name "%s-%dx%d" (model, width, height) has three files in
// the program's own folder: name + ".ccd" for landscape pictures, ".Rccd"
// for portrait pictures rotated to the right and ".Lccd" for those rotated to
// the left. The byte layout is in defect_map_file.h.
#pragma once

#include <platform/cstring.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct Settings;

struct DefectMap {
  // Size of the image the map was made from.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // One entry per defect: column in bits 0-15, height - row in bits 16-31
  // (row counted bottom-up, so the upper half is the row counted from the
  // top plus one). See PackPosition.
  std::vector<std::uint32_t> positions;
  // The 0x00RRGGBB value each defect had in the dark-noise picture, at the
  // same index as its position.
  std::vector<std::uint32_t> values;
  CString modelSize;  // the registered name
  std::int32_t level = 0;
  std::int32_t count = 0;  // entries found by the last detection
  // Carried through the file unchanged; always 0 and empty in practice.
  std::uint32_t reserved1 = 0;
  std::uint32_t reserved2 = 0;
  std::uint32_t reserved3 = 0;
  CString reserved4;
  CString reserved5;
};

// column | (height - row) << 16, each part masked to 16 bits; row bottom-up.
inline std::uint32_t PackPosition(int column, int height, int row) {
  return (static_cast<std::uint32_t>(column) & 0xFFFFu) |
         ((static_cast<std::uint32_t>(height - row) & 0xFFFFu) << 16);
}
inline int PositionColumn(std::uint32_t position) { return static_cast<int>(position & 0xFFFFu); }
// The stored row value: height - row, 1 for the top row.
inline int PositionRowValue(std::uint32_t position) { return static_cast<int>(position >> 16); }

// Orientation codes of the map files.
constexpr int kLandscape = 0;
constexpr int kPortraitRight = 1;  // rotated clockwise
constexpr int kPortraitLeft = 3;

// Far above any real map (30000 defects take 240 kB); a bigger file is not
// one of ours and is not read into memory.
constexpr std::size_t kMaxMapFileBytes = 256u << 20;

// ".ccd", ".Rccd" or ".Lccd"; any other code counts as landscape.
const char* MapSuffix(int orientation);

// False for a registered name that would reach outside its folder or is not
// a plain file name: a path separator ('/' or '\'), "..", a NUL or another
// control character. Names come from EXIF model texts, which anyone can
// forge, so every map path is built only from names that pass.
bool IsSafeRegisteredName(const CString& name);

// The map file of (name, orientation) in the program's folder; empty for an
// unsafe name, or when there is no program folder.
CString MapFilePath(const CString& name, int orientation);

// Writes the map as the file of (name, orientation), all or nothing. False
// (nothing written, reason in *reason when given) when the name is unsafe or
// the file cannot be written. Shows nothing.
bool SaveDefectMap(const DefectMap& map, const CString& name, int orientation,
                   std::string* reason = nullptr);

enum class MapLoadResult {
  Loaded,
  NotFound,    // missing or cannot be opened: silently not read
  Damaged,     // unreadable as a map, or no regular file: the user is told which file
  UnsafeName,  // refused before any file was touched
};

// Replaces the map with the file of (name, orientation) when that file can be
// opened and parses completely; otherwise the map keeps its whole previous
// content. A damaged or truncated file is reported to the user in one notice
// naming the file. The read shares the maps lock, so it never falls in the
// middle of a registration in another process; after half a minute it reads
// without the lock.
MapLoadResult LoadDefectMap(DefectMap& map, const CString& name, int orientation);

// The registered names in the program's folder, each once: the names of the
// regular files ending in ".ccd" without that suffix, in the folder's
// enumeration order. Names no map could be loaded under (empty or unsafe
// ones) are left out.
std::vector<CString> ListRegisteredModels();

// Portrait (height greater than width): kPortraitRight when portraitRight,
// otherwise kPortraitLeft. Square and wider pictures: kLandscape.
int ChooseOrientation(int width, int height, bool portraitRight);

// Loads the map of the selected registered name (settings.m_csCCDModelSize)
// for the orientation of the JPEG at imagePath. A file whose size cannot be
// read counts as 0 x 0, so as landscape.
MapLoadResult LoadMapForImage(DefectMap& map, const Settings& settings, const CString& imagePath);
