/*
 * Tries to encode a picture in the coding of its source JPEG and, where that is not possible,
 * records the reason so that the caller can save the usual way. EncodeInOwnCoding tests the two
 * file names, picks a whole re-encode or a block repair, and fills the report; DescribeSave later
 * turns that report into one line for the user.
 */
#include "exif/own_coding_save_p.h"

#include "core/paths.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_repair.h"

namespace {

using JpegRepair::Refusal;

// Why the repair mode saved the usual way, one line each.
struct FallbackText {
  Refusal refusal;
  const char* text;
};
// Each text is the opening clause of a sentence that kFallbackTail completes. The first entry
// doubles as the answer for a refusal not listed here, so its place matters.
constexpr FallbackText kFallbackTexts[] = {
    {Refusal::NotJpeg, "元の画像が JPEG ファイルではないため"},
    {Refusal::OtherSize, "画像の大きさが元のファイルと違うため"},
    {Refusal::ArithmeticCoding, "元のファイルが算術符号化の JPEG のため"},
    {Refusal::UnsupportedCoding, "元のファイルの符号化方式（ロスレス JPEG など）に対応していないため"},
    {Refusal::UnsupportedColour, "元のファイルの色空間またはサンプリングに対応していないため"},
    {Refusal::DamagedSource, "元のファイルの DCT 係数を読めないため"},
    {Refusal::NoOriginalPixels, "元のファイルが開いたときのものではないため"},
    {Refusal::WriteFailed, "ブロック単位の書き込みができなかったため"},
};
constexpr const char* kBitmapDestination = "ビットマップとして保存するため";
constexpr const char* kFallbackTail = "、通常の保存をしました。";

CString FallbackNotice(Refusal refusal) {
  for (const FallbackText& entry : kFallbackTexts)
    if (entry.refusal == refusal) return CString(entry.text) + kFallbackTail;
  return CString(kFallbackTexts[0].text) + kFallbackTail;
}

bool IsJpegSourceName(const CString& name) {
  return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpe") || EndsWithNoCase(name, ".jpeg");
}

}  // namespace

// Narrower than the source rule above: a destination ending in .jpeg or .jpe counts as a bitmap.
bool CodecWritesJpeg(const CString& name) { return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".tmp"); }

bool EncodeInOwnCoding(const CDibProcessor& processor, const CDib32& picture, const CString& source,
                       const CString& destination, const std::vector<std::uint8_t>& sourceBytes,
                       const SaveOptions& options, std::vector<std::uint8_t>& bytes, SaveReport& report) {
  bytes.clear();
  // Drops whatever an encoder left in bytes, so a refusal hands back an empty buffer. It returns
  // false to let callers write return refuse(...).
  auto refuse = [&](Refusal refusal) {
    bytes.clear();
    report.fallback = SaveReport::Fallback::Refused;
    report.refusal = refusal;
    report.fallbackNotice = FallbackNotice(refusal);
    return false;
  };
  if (source.IsEmpty() || !IsJpegSourceName(source)) return refuse(Refusal::NotJpeg);
  if (!CodecWritesJpeg(destination)) {
    report.fallback = SaveReport::Fallback::BitmapDestination;
    report.fallbackNotice = CString(kBitmapDestination) + kFallbackTail;
    return false;
  }

  JpegRepair::Result result;
  // A whole re-encode takes just the source's bytes and the new picture. Block repair also takes
  // the pixels decoded from the source, and without them the save is refused.
  if (options.wholePictureChanged) {
    result = JpegRepair::ReencodeLikeSource(sourceBytes, picture, bytes);
  } else if (const CDib32* original = processor.DecodedOriginal(source)) {
    result = JpegRepair::RepairChangedBlocks(sourceBytes, *original, picture, bytes);
  } else {
    result.refusal = Refusal::NoOriginalPixels;
  }
  if (!result.ok()) return refuse(result.refusal);
  // Set after success alone; a refusal leaves mode and block counts as the caller passed them.
  report.mode = options.wholePictureChanged ? SaveReport::Mode::ReencodedInSourceCoding
                                            : SaveReport::Mode::RepairedBlocks;
  report.blocksReencoded = result.blocksReencoded;
  report.blocksTotal = result.blocksTotal;
  return true;
}

CString DescribeSave(const SaveReport& report) {
  switch (report.mode) {
    case SaveReport::Mode::RepairedBlocks:
      return CString::Formatted("ブロック単位で保存しました（%ld / %ld ブロックを再符号化）", report.blocksReencoded,
                                report.blocksTotal);
    case SaveReport::Mode::ReencodedInSourceCoding:
      return "元の量子化テーブルで再符号化して保存しました";
    case SaveReport::Mode::Reencoded:
      break;
  }
  // Reached for Mode::Reencoded: the reason for the fallback, if there is one, comes before the
  // quality.
  if (!report.fallbackNotice.IsEmpty())
    return report.fallbackNotice + CString::Formatted("（品質 %d）", report.quality);
  return CString::Formatted("品質 %d で保存しました", report.quality);
}
