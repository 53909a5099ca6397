// Hot pixels found from a camera's ordinary photos, without a dark-noise
// exposure. A hot pixel sits at the same place in every photo of a camera
// while the scene changes from photo to photo, so a position that stands out
// from its surroundings in most photos of one camera and size is a defect.
//
// The rule, per photo and per position, in each of the three channels:
// the pixel is an outlier when it exceeds every pixel of the 16-pixel ring
// at distance 2 around it (the border of its 5 x 5 neighbourhood) by more
// than kOutlierMargin levels. The ring skips the 3 x 3 core, which a
// demosaiced and JPEG-coded hot pixel smears its light into, so the core's
// pixels count as well and make the defect's footprint; an edge or a line
// always has ring pixels as bright as itself, so it never counts. Every
// channel counts on its own: a blue hot pixel hardly moves the luminance.
// Where clipped light fills a 4 x 4 cell of a photo (no pixel of it has a
// channel whose ring's four axis pixels leave room to stand out), that
// photo tells nothing about the cell: it is left out of the cell's share.
// Across the photos of a group, a position is a defect when it was an
// outlier in more than kOutlierShare of the photos that could tell, and in
// at least as many as a group of its size needs, up to 3; the touching
// defective positions make one defect, its footprint. Stars, lights and
// texture stand out in one photo and not in the next, so they stay far
// below that share once the scenes differ. Photos of one scene from one
// spot (a burst on a tripod) do not differ: their stars count as defects.
//
// The thresholds come from bench/find_defects (simulated sensor, 300 hot
// pixels planted at known sites, scenes cut from a camera photo, both
// demosaics; bash bench/find_defects.sh): margin 8 and share 0.6 keep the
// spots' precision at 0.99 or more from 5 photos on and find 99 % of the
// clearly visible hot pixels from 10, and no moving star is taken from 5;
// margin 6 or share 0.5 took coinciding stars at 5 photos, margin 4 fell to
// 0.94 at 5 photos, margin 10 lost recall. The README has the table.
//
// Photos are grouped by camera model (EXIF) and picture size in the sensor's
// orientation: a portrait picture (taller than wide) is taken for a
// landscape one rotated to the right when portraitRight (the setting that
// picks a portrait map), otherwise to the left, and its positions are turned
// back with the inverse of the quarter turn that makes the portrait maps.
//
// Memory: photos are decoded row by row on up to WorkerThreads() threads at
// once, each holding a ring of a few dozen rows; what a group keeps is one
// 16-bit count per pixel (half a picture's worth), whatever its number of
// photos.
#pragma once

#include "defects/defect_map.h"
#include "defects/detection.h"
#include "image/jpeg_file.h"

#include <platform/cstring.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDib32;
struct DefectContext;

// Levels by which an outlier exceeds the brightest pixel of its ring.
constexpr int kOutlierMargin = 8;
// Share of a group's photos a position must be an outlier in (more than).
constexpr double kOutlierShare = 0.6;
constexpr int kDefaultMinPhotos = 5;

// The rule's two thresholds (the benchmark tries others).
struct OutlierRule {
  int margin = kOutlierMargin;
  double share = kOutlierShare;
};

// Photos in which a position must be an outlier, of photos: more than
// share of them, and at least 1.
int NeededOutliers(int photos, double share = kOutlierShare);

// The photos of one camera model and picture size.
struct PhotoGroup {
  CString model;
  int width = 0;  // in the sensor's orientation: width >= height
  int height = 0;
  std::vector<CString> photos;  // in the order given
  CString RegisteredName() const;  // "%s-%dx%d"
};

struct SkippedPhoto {
  enum class Why {
    Unreadable,     // no JPEG header
    NoModel,        // no camera model in its EXIF block
    TooFewInGroup,  // its group has fewer photos than the minimum
    GivenTwice,     // the same file named again (a folder and a file in it)
  };
  CString path;
  Why why;
  CString group;       // TooFewInGroup: the group's registered name
  int groupPhotos = 0;  // TooFewInGroup: how many photos the group has
};

struct PhotoGrouping {
  std::vector<PhotoGroup> groups;  // in the order their first photo was given
  std::vector<SkippedPhoto> skipped;
};

// Reads each photo's header and EXIF model (on the calling thread) and
// groups them; a group of fewer than minPhotos photos is skipped whole.
PhotoGrouping GroupPhotos(const std::vector<CString>& paths, int minPhotos, bool portraitRight);

// The orientation a stored picture of this size is taken to have: see
// ChooseOrientation.
int StoredOrientation(int width, int height, bool portraitRight);

// Positions in the sensor's orientation: column x, row y counted from the top.
struct SensorPixel {
  int x = 0;
  int y = 0;
  bool operator==(const SensorPixel&) const = default;
};

struct FoundDefect {
  SensorPixel centre;                // the footprint's most often flagged pixel (the first, top-down, on a tie)
  int outlierPhotos = 0;             // photos in which the centre was an outlier
  std::vector<SensorPixel> footprint;  // every pixel of the spot, the centre included, top-down
};

struct GroupFindings {
  PhotoGroup group;
  int photosUsed = 0;                // photos that could be decoded
  std::vector<CString> unreadable;   // photos whose decode failed
  int needed = 0;                    // NeededOutliers(photosUsed)
  // histogram[k]: positions that were outliers in exactly k photos, for k
  // = 1 .. photosUsed (index 0 is unused and 0).
  std::vector<std::uint32_t> histogram;
  std::vector<FoundDefect> defects;  // top-down by centre
  std::size_t FootprintPixels() const;
};

// One picture's outlier test, fed row by row as a decode gives them.
// Outlier() is called once per position that is an outlier in at least one
// channel, rows top-down, columns left to right within a row, with the
// picture's own (stored) coordinates.
class COutlierScan : public JpegFile::CRowReceiver {
 public:
  explicit COutlierScan(int margin = kOutlierMargin) : m_margin(margin) {}
  bool Begin(int width, int height) override;
  JpegFile::BYTE* Row(int row) override;
  void RowDone(int row) override;

  // Runs the test over a whole picture (bottom-up CDib32 rows).
  void ScanPicture(const CDib32& picture);

 protected:
  virtual void Outlier(int column, int row) = 0;
  // After each row's outliers: flags[k] is 1 where a pixel of the four
  // 4k .. 4k + 3 could have stood out at all (in some channel the ring's
  // four axis pixels, two away, are below 255 - margin), 0 where the
  // picture is too bright around them (clipped light) to tell.
  virtual void Judged(int /*row*/, const std::uint8_t* /*flags*/) {}

 private:
  // Rows beyond the picture read as zero: the ring then has fewer pixels.
  const std::uint8_t* PaddedRow(int row) const;
  void ScanCentre(int row);

  int m_margin;
  int m_width = 0;
  int m_height = 0;
  int m_scanned = 0;  // centre rows done
  std::vector<std::uint8_t> m_rows;     // ring of padded rows, 2 zero pixels either side
  std::vector<std::uint8_t> m_judged;   // the centre row's Judged flags, one per four pixels
  std::vector<std::uint8_t> m_zero;
};

// Counts the outliers of every photo of the group, photos on every core,
// and finds the defects. progress(photos done) runs on the calling thread
// only, between its own photos, so it may reach the user.
GroupFindings FindGroupDefects(const PhotoGroup& group, bool portraitRight,
                               const std::function<void(int photosDone)>& progress = {},
                               const OutlierRule& rule = {});

// The landscape, right and left maps of the findings (index 0, 1, 2), each
// footprint pixel an entry. A found map has no dark-noise values: each
// entry's value is a grey of 255 * (photos it was an outlier in) / photos,
// level is kOutlierMargin and count the number of entries.
std::array<DefectMap, 3> MapsFromFindings(const GroupFindings& findings);

// The positions of a landscape map of width x height turned as the portrait
// maps are (orientation kPortraitRight: a quarter turn clockwise, as the
// lossless rotation of a registration; kPortraitLeft: anticlockwise).
SensorPixel TurnForOrientation(SensorPixel landscape, int width, int height, int orientation);

// Registers the findings' three maps for their group's registered name, as
// a registration does (the maps lock held alone, all three or the earlier
// set kept, more than kMaxDefects entries refused with the same notice, the
// landscape map loaded and the name selected, the same notice at the end),
// each with its footprints beside it (defects/footprints.h): the found
// spots with a one-pixel ring. merge: the registered maps of that name are
// read first and the found positions added to them, their footprints to
// the registered ones (a damaged map stops it before anything is written). Without merge the set is replaced: asking first is the
// caller's. The detection level in context.map stays the user's. Returns
// what was written.
RegistrationResult RegisterFoundDefects(DefectContext& context, const GroupFindings& findings, bool merge);

// True when any of the three map files of name exists.
bool MapSetExists(const CString& name);
// The question asked before a registration replaces the maps of name.
CString ReplaceMapsQuestion(const CString& name);
