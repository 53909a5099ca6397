/*
 * Holds the English and Japanese wording of the save messages and turns a message id into finished
 * text. UserTextIn uses the id's number directly as an index into kRows, which is right only
 * because a compile-time check ties the row order to the enum. UserTextWith looks up the pattern
 * the same way and lets FillMarkers put in the arguments in a single pass.
 */
#include "core/user_texts.h"

namespace {

// The texts are string literals, so the pointers handed out stay valid for the whole run and
// nobody frees them. The id serves only the order check; lookups go by position.
struct Row {
  UserText id;
  const char* english;
  const char* japanese;
};

constexpr Row kRows[] = {
    {UserText::FallbackNotJpeg, "the original is no JPEG file", "元の画像が JPEG ファイルではないため"},
    {UserText::FallbackOtherSize, "the picture is not the original's size", "画像の大きさが元のファイルと違うため"},
    {UserText::FallbackArithmeticCoding, "the original is arithmetic-coded", "元のファイルが算術符号化の JPEG のため"},
    {UserText::FallbackUnsupportedCoding, "the original's coding (lossless, 12-bit) is not supported",
     "元のファイルの符号化方式（ロスレス JPEG など）に対応していないため"},
    {UserText::FallbackUnsupportedColour, "the original's colour space or sampling is not supported",
     "元のファイルの色空間またはサンプリングに対応していないため"},
    {UserText::FallbackDamagedSource, "the original's coefficients cannot be read", "元のファイルの DCT 係数を読めないため"},
    {UserText::FallbackNoOriginalPixels, "the original's pixels as opened are not at hand",
     "開いたときの元の画素がないため"},
    {UserText::FallbackWriteFailed, "the blocks could not be written", "ブロック単位の書き込みができなかったため"},
    {UserText::FallbackBitmapDestination, "it is written as a bitmap", "ビットマップとして保存するため"},
    {UserText::SavedInBlocks, "{1} of {2} blocks re-encoded, all others kept exactly",
     "ブロック単位で保存しました（{1} / {2} ブロックを再符号化）"},
    {UserText::SavedInSourceCoding, "re-encoded with the original's quantization tables and sampling",
     "元の量子化テーブルで再符号化して保存しました"},
    {UserText::SavedAtQuality, "saved at quality {1}", "品質 {1} で保存しました"},
    {UserText::SavedUsually, "saved the usual way: {1}", "{1}、通常の保存をしました。（品質 {2}）"},
    {UserText::SourceChanged,
     "the file on disk is no longer the one that was opened (another program changed or replaced it); not saved",
     "開いた後でファイルがほかのプログラムに変更または置き換えられたため、保存しませんでした"},
    {UserText::SourceChangedQuestion,
     "\r\nwas changed or replaced by another program after it was opened.\r\n\r\nSave the photograph as it was "
     "opened and processed anyway?\r\n",
     "\r\nは開いた後でほかのプログラムに変更または置き換えられています。\r\n\r\n"
     "開いて処理した写真をそれでも保存しますか？\r\n"},
};

// Row 0 must carry id 0, row 1 id 1 and so on, so a swapped or repeated row fails at once. Rows
// missing at the end pass the loop but leave index short of Count.
constexpr bool RowsFollowTheEnum() {
  int index = 0;
  for (const Row& row : kRows)
    if (static_cast<int>(row.id) != index++) return false;
  return index == static_cast<int>(UserText::Count);
}
static_assert(RowsFollowTheEnum(), "kRows must list every UserText once, in the enum's order");

}  // namespace

const char* UserTextIn(UserText text, UserLanguage language) {
  const int index = static_cast<int>(text);
  // Count itself and any value cast from outside the enum give an empty text and never index past
  // the table.
  if (index < 0 || index >= static_cast<int>(UserText::Count)) return "";
  return language == UserLanguage::Japanese ? kRows[index].japanese : kRows[index].english;
}

std::string UserTextWith(UserText text, UserLanguage language, std::initializer_list<std::string_view> args) {
  return FillMarkers(UserTextIn(text, language), args.begin(), args.size());
}

std::string FillMarkers(std::string_view pattern, const std::string_view* args, std::size_t count) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The length is tested before the next two characters are read. "{0}", "{12}" and a "{1" at
    // the end are ordinary text.
    const bool marker = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' &&
                        pattern[i + 1] <= '9' && pattern[i + 2] == '}';
    const std::size_t number = marker ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
    if (marker && number < count) {
      out += args[number];
      // Together with the loop's own step this passes the three characters of the marker. Inserted
      // text is not scanned again, so an argument containing "{2}" appears as it is; "saved at
      // quality {1}" with "85" gives "saved at quality 85".
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}
