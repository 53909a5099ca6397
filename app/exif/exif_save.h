// The save of a processed photograph: the one call behind the window's and
// the batch's save. Both front ends let the view (document/lumisan_view.h)
// assemble the options and call SavePhoto; they only present its report.
//
// What a save takes and gives back, as values:
//   PhotoSource (image/photo_source.h)  the photograph as it was read: its
//                                       bytes (EXIF block, other segments,
//                                       coefficients), identity, original
//   CDib32                              the picture to save
//   destination                         a path; its name alone chooses the
//                                       format (image/image_format.h)
//   SaveOptions                         everything else that decides the save
//   SaveReport                          what it did, for the front end to
//                                       present, and the new source
#pragma once

#include "core/user_texts.h"
#include "image/jpeg_repair.h"
#include "image/photo_source.h"

#include <platform/cstring.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class CDib32;

struct SaveOptions {
  int quality = 85;                  // m_nJpegQuality, for a save at a quality setting
  bool repairInPlace = false;        // the "repair in place" setting
  bool wholePictureChanged = false;  // the method changed every block (the median filter)
  // "_cpexif.tmp" in the private temporary folder after the save; off where
  // nobody looks there (the batch).
  bool leaveApp1Copy = true;
  // Save although the file at the source's path is no longer the one read
  // (the user was asked). Off, such a save is refused (SourceChanged).
  bool acceptChangedSource = false;
  // Called once the save is sure to go ahead (the source checked or
  // accepted, the picture encoded), just before the write: where the
  // caller backs up the file about to be replaced, so that a save that
  // stops earlier leaves no backup of a file it never wrote over. False
  // stops the save (Declined, nothing written).
  std::function<bool()> beforeWrite{};
};

// How a save went.
struct SaveReport {
  enum class Outcome {
    Saved,
    Failed,         // nothing written; failure says why
    SourceChanged,  // nothing written: the file at the source's path is no longer the one read
    Declined,       // nothing written: options.beforeWrite said no
  };
  Outcome outcome = Outcome::Failed;
  std::string failure;  // Failed, SourceChanged: the reason, in English, for logs and the batch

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
  // destination name that is written as a bitmap.
  enum class Fallback { None, Refused, BitmapDestination };
  Fallback fallback = Fallback::None;
  JpegRepair::Refusal refusal = JpegRepair::Refusal::None;
  std::size_t bytesWritten = 0;
  // Set when the save wrote over the source's file: the bytes just written
  // and the file's new identity (no decoded original: a later save in the
  // photograph's own coding decodes the bytes). The caller makes it its
  // current source, so the next save still finds the file it read.
  std::optional<PhotoSource> newSource;

  bool Saved() const { return outcome == Outcome::Saved; }
};

// Saves picture to destination, as a JPEG or a bitmap by the destination's
// name. A JPEG takes the EXIF block of source (when it has one) with
// DateTime set to the local time of saving, and the other metadata segments
// (exif/jpeg_metadata.h); everything comes from source.bytes, never from the
// disk, so two different photographs are never merged.
//
// Deliberately:
// - source's file must still be the one read (PhotoSource::StillOnDisk):
//   otherwise nothing is written and the outcome is SourceChanged, unless
//   options.acceptChangedSource. An empty source is never checked.
// - a destination name shorter than five characters is refused (Failed).
// - the file is encoded in memory and written once, all or nothing: the
//   destination is either the complete new file or exactly what it was. A
//   destination that is a symbolic link stays one: the file it names is
//   what is replaced (created, for a dangling link), with its own mode.
//   That one write is where anything kept of the replaced file belongs.
// - nothing is shown to the user and no application state is touched: the
//   caller presents the report.
//
// With options.repairInPlace the photograph is saved in its own coding when
// it can be (see image/jpeg_repair.h): its changed blocks alone are
// recomputed against the source's original (OriginalOf), or, when
// options.wholePictureChanged, the whole picture is re-encoded with its
// quantization tables and sampling. Where that is not possible (a bitmap
// source or destination, another size, an arithmetic or lossless JPEG,
// unreadable coefficients) the save goes the usual way and the report's
// fallback says why.
SaveReport SavePhoto(const PhotoSource& source, const CDib32& picture, const CString& destination,
                     const SaveOptions& options);

// Why a save in the photograph's own coding went the usual way, as a
// catalogue text (core/user_texts.h); nullopt when it did not fall back.
std::optional<UserText> FallbackReason(const SaveReport& report);

// One line about a save that succeeded, as both front ends show it (the
// window in its status bar, the batch behind "processed: "): the mode, the
// blocks re-encoded, a fallback's reason, the quality. Texts from the
// catalogue (core/user_texts.h); the window speaks Japanese.
CString DescribeSave(const SaveReport& report, UserLanguage language = UserLanguage::Japanese);
