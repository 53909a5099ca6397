#include "core/user_texts.h"

namespace {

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
    {UserText::FallbackTail, ", so it was saved the usual way.", "、通常の保存をしました。"},
    {UserText::SourceChanged,
     "the file on disk is no longer the one that was opened (another program changed or replaced it); not saved",
     "開いた後でファイルがほかのプログラムに変更または置き換えられたため、保存しませんでした"},
    {UserText::SourceChangedQuestion,
     "\r\nwas changed or replaced by another program after it was opened.\r\n\r\nSave the photograph as it was "
     "opened and processed anyway?\r\n",
     "\r\nは開いた後でほかのプログラムに変更または置き換えられています。\r\n\r\n"
     "開いて処理した写真をそれでも保存しますか？\r\n"},
};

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
  if (index < 0 || index >= static_cast<int>(UserText::Count)) return "";
  return language == UserLanguage::Japanese ? kRows[index].japanese : kRows[index].english;
}
