// The save command with the EXIF block: what the main frame's SaveWithExif
// runs when the document saves the picture.
#pragma once

#include "image/jpeg_repair.h"

#include <platform/cstring.h>

#include <string>

class CDib32;
class CDibProcessor;

struct SaveOptions {
  bool repairInPlace = false;        // the "repair in place" setting
  bool wholePictureChanged = false;  // the method changed every block (the median filter)
  // "_cpexif.tmp" in the private temporary folder after the save; off where
  // nobody looks there (the batch).
  bool leaveApp1Copy = true;
};

// How a save went.
struct SaveReport {
  enum class Mode {
    Reencoded,                // at the quality setting, as always
    RepairedBlocks,           // the changed blocks recomputed, all others kept
    ReencodedInSourceCoding,  // re-encoded with the source's tables and sampling
  };
  Mode mode = Mode::Reencoded;
  int quality = 0;            // the quality setting of the save
  long blocksReencoded = 0;   // RepairedBlocks: blocks recomputed
  long blocksTotal = 0;       // blocks of the photograph (own-coding modes)
  // Why the repair mode saved the usual way: a refusal of the codec, or a
  // destination name that the codec writes as a bitmap.
  enum class Fallback { None, Refused, BitmapDestination };
  Fallback fallback = Fallback::None;
  JpegRepair::Refusal refusal = JpegRepair::Refusal::None;
  CString fallbackNotice;     // the same as one Japanese line; empty without a fallback
};

// Encodes picture to destination through the codec (JPEG or bitmap by the
// name, at quality) and, when source is a camera file with an EXIF block,
// carries that block into the new JPEG with DateTime set to the local time
// of saving. source is normally g_csFilePath; empty means no block.
//
// The source's block is read into memory before anything is written, so
// saving over the original keeps its EXIF. The codec writes into a temporary
// file in the destination's folder; the block is merged and the date stamped
// in memory, and the result replaces the destination once, at the end: the
// destination is either the complete new photograph or exactly what it was.
// A destination that is a symbolic link stays one: the file it names is
// what is replaced (created, for a dangling link), with its own mode.
// A copy of the block is left as "_cpexif.tmp" in the private per-user
// temporary folder (skipped when that folder cannot be had).
//
// True when the destination was written; g_bProcessed is then cleared. On
// failure the destination is untouched, g_bProcessed stays set (so the user
// can save again), "Write Error" has been shown (by the codec or here) and
// the reason goes to *failure when given.
//
// With options.repairInPlace the photograph is saved in its own coding when
// it can be (see image/jpeg_repair.h): its changed blocks alone are
// recomputed, or, when options.wholePictureChanged, the whole picture is
// re-encoded with its quantization tables and sampling. Where that is not
// possible (a bitmap source or destination, another size, an arithmetic or
// lossless JPEG, unreadable coefficients, a file changed since it was
// opened) the save goes the usual way and report->fallbackNotice says why.
bool SaveWithExif(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                  const CString& destination, std::string* failure = nullptr, const SaveOptions& options = {},
                  SaveReport* report = nullptr);

// One line for the status bar about a save that succeeded: the mode, the
// blocks re-encoded, and a fallback's reason.
CString DescribeSave(const SaveReport& report);
