/*
 * Checks that CString clamps out-of-range slices, searches from index 0, and formats, trims and
 * replaces text held as UTF-8 bytes.
 */
#include <platform/cstring.h>

#include <gtest/gtest.h>

TEST(CString, SlicesClampLikeTheClassLibrary) {
  CString s("photo.JPG");
  EXPECT_EQ(s.Right(4), ".JPG");
  EXPECT_EQ(s.Right(40), "photo.JPG");
  EXPECT_EQ(s.Left(-2), "");
  EXPECT_EQ(s.Mid(6), "JPG");
  EXPECT_EQ(s.Mid(20, 3), "");
  EXPECT_EQ(s.ReverseFind('.'), 5);
  EXPECT_EQ(s.Find("JP"), 6);
  EXPECT_EQ(s.Find('x'), -1);
  // MakeLower runs on a copy because the next check still needs s with its upper-case extension.
  EXPECT_EQ(CString(s).MakeLower(), "photo.jpg");
  EXPECT_EQ(s.Right(4).CompareNoCase(".jpg"), 0);
}

TEST(CString, FormatsAndKeepsUtf8Bytes) {
  CString s;
  s.Format("%s-%dx%d", "E4600", 400, 300);
  EXPECT_EQ(s, "E4600-400x300");
  CString jp("実行");
  // Two characters of three bytes each.
  EXPECT_EQ(jp.GetLength(), 6);  // bytes, not characters
  EXPECT_EQ(jp + "!", "実行!");
  CString t("  a b \r\n");
  EXPECT_EQ(t.Trim(), "a b");
  CString r("a\\b\\c");
  // Replace returns the number of substitutions, not the new length.
  EXPECT_EQ(r.Replace("\\", "/"), 2);
  EXPECT_EQ(r, "a/b/c");
}
