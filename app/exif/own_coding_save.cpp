/*
 * Tries to write a picture in the JPEG coding of its source photograph and records the outcome in
 * a SaveReport that is later turned into the sentence shown to the user. EncodeInOwnCoding either
 * fills bytes and sets the mode and block counts, or empties bytes and sets the fallback.
 * DescribeSave reads the mode first and asks FallbackReason for a cause only when the mode is
 * Reencoded.
 */
#include "exif/own_coding_save_p.h"

#include "image/dib32.h"
#include "image/jpeg_repair.h"

#include <string>

namespace {

using JpegRepair::Refusal;

struct RefusalText {
  Refusal refusal;
  UserText text;
};
// A Refusal without a row here still compiles, but FallbackReason then reports it as
// FallbackWriteFailed.
constexpr RefusalText kRefusalTexts[] = {
    {Refusal::NotJpeg, UserText::FallbackNotJpeg},
    {Refusal::OtherSize, UserText::FallbackOtherSize},
    {Refusal::ArithmeticCoding, UserText::FallbackArithmeticCoding},
    {Refusal::UnsupportedCoding, UserText::FallbackUnsupportedCoding},
    {Refusal::UnsupportedColour, UserText::FallbackUnsupportedColour},
    {Refusal::DamagedSource, UserText::FallbackDamagedSource},
    {Refusal::NoOriginalPixels, UserText::FallbackNoOriginalPixels},
    {Refusal::WriteFailed, UserText::FallbackWriteFailed},
};

}  // namespace

bool EncodeInOwnCoding(const PhotoSource& source, const CDib32& picture, ImageFormat format,
                       const SaveOptions& options, std::vector<std::uint8_t>& bytes, SaveReport& report) {
  bytes.clear();
  // Clears bytes again because the repair call may have written to them before it refused;
  // report.mode keeps the caller's value.
  auto refuse = [&](Refusal refusal) {
    bytes.clear();
    report.fallback = SaveReport::Fallback::Refused;
    report.refusal = refusal;
    return false;
  };
  if (source.IsEmpty() || !source.IsJpeg()) return refuse(Refusal::NotJpeg);
  // Tested after the source, so a source that is no JPEG reports NotJpeg even when the destination
  // is a bitmap.
  if (format != ImageFormat::Jpeg) {
    report.fallback = SaveReport::Fallback::BitmapDestination;
    return false;
  }

  JpegRepair::Result result;
  if (options.wholePictureChanged) {
    result = JpegRepair::ReencodeLikeSource(source.bytes, picture, bytes);
  } else if (source.original) {
    // Compares against the original pixels already held, which spares a second decoding of the
    // source.
    result = JpegRepair::RepairChangedBlocks(source.bytes, *source.original, picture, bytes);
  } else {
    // Decodes the bytes again as it compares (refused when they do not
    // decode: the coefficients cannot be trusted then).
    result = JpegRepair::RepairChangedBlocks(source.bytes, picture, bytes);
  }
  if (!result.ok()) return refuse(result.refusal);
  report.mode = options.wholePictureChanged ? SaveReport::Mode::ReencodedInSourceCoding
                                            : SaveReport::Mode::RepairedBlocks;
  report.blocksReencoded = result.blocksReencoded;
  report.blocksTotal = result.blocksTotal;
  return true;
}

std::optional<UserText> FallbackReason(const SaveReport& report) {
  switch (report.fallback) {
    case SaveReport::Fallback::None:
      return std::nullopt;
    case SaveReport::Fallback::BitmapDestination:
      return UserText::FallbackBitmapDestination;
    case SaveReport::Fallback::Refused:
      break;
  }
  // Reached only for Refused, the one fallback for which report.refusal has been set.
  for (const RefusalText& entry : kRefusalTexts)
    if (entry.refusal == report.refusal) return entry.text;
  return UserText::FallbackWriteFailed;
}

CString DescribeSave(const SaveReport& report, UserLanguage language) {
  const std::string quality = std::to_string(report.quality);
  switch (report.mode) {
    case SaveReport::Mode::RepairedBlocks:
      return UserTextWith(UserText::SavedInBlocks, language,
                          {std::to_string(report.blocksReencoded), std::to_string(report.blocksTotal)});
    case SaveReport::Mode::ReencodedInSourceCoding:
      return UserTextIn(UserText::SavedInSourceCoding, language);
    case SaveReport::Mode::Reencoded:
      break;
  }
  // A report with Fallback::None gives no reason, so the text names the quality alone.
  if (const std::optional<UserText> reason = FallbackReason(report))
    return UserTextWith(UserText::SavedUsually, language, {UserTextIn(*reason, language), quality});
  return UserTextWith(UserText::SavedAtQuality, language, {quality});
}
