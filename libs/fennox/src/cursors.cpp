// The library's own cursors, drawn here as 32 x 32 pictures and registered
// with the platform's cursor table when the library is loaded.
#include <fennox/cursor_ids.h>

#include <cstdint>
#include <string_view>

namespace {

constexpr int kSize = 32;

// One character per pixel; anything not listed is transparent.
std::uint32_t PaletteColour(char c) {
  switch (c) {
    case '#': return 0xFF000000;  // black
    case 'o': return 0xFFFFFFFF;  // white
    case 'r': return 0xFFFF0000;  // red
    default: return 0x00000000;
  }
}

// A white cross with a dot in its open middle, the hot spot.
constexpr std::string_view kPointCursor[kSize] = {
    "................................",
    "................................",
    "..............###...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............###...............",
    "................................",
    "..###########.###.###########...",
    "..#ooooooooo#.#o#.#ooooooooo#...",
    "..###########.###.###########...",
    "................................",
    "..............###...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............###...............",
    "................................",
    "................................",
    "................................",
};

// A red ring around a white cross, for the setting points.
constexpr std::string_view kSettingCursor[kSize] = {
    "................................",
    "..............###...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..........#####o#####...........",
    ".........##rrrrrrrrr##..........",
    ".......###rrr##o##rrr###........",
    ".......#rrr####o####rrr#........",
    "......##r###..#o#..###r##.......",
    ".....##rr#....#o#....#rr##......",
    ".....#rr##....#o#....##rr#......",
    ".....#rr#.....#o#.....#rr#......",
    ".....#r##.....#o#.....##r#......",
    ".#####r#################r#####..",
    ".#oooorooooooo#r#oooooooroooo#..",
    ".#####r#################r#####..",
    ".....#r##.....#o#.....##r#......",
    ".....#rr#.....#o#.....#rr#......",
    ".....#rr##....#o#....##rr#......",
    ".....##rr#....#o#....#rr##......",
    "......##r###..#o#..###r##.......",
    ".......#rrr####o####rrr#........",
    ".......###rrr##o##rrr###........",
    ".........##rrrrrrrrr##..........",
    "..........#####o#####...........",
    "..............#o#...............",
    "..............#o#...............",
    "..............#o#...............",
    "..............###...............",
    "................................",
    "................................",
};

CursorImage MakeImage(const std::string_view (&rows)[kSize]) {
  CursorImage image;
  image.width = kSize;
  image.height = kSize;
  image.hotspotX = 15;
  image.hotspotY = 15;
  image.argb.reserve(kSize * kSize);
  for (std::string_view row : rows)
    for (int x = 0; x < kSize; ++x) image.argb.push_back(PaletteColour(x < int(row.size()) ? row[x] : '.'));
  return image;
}

// Runs when the library is loaded, as resources of a module would be there.
[[maybe_unused]] const bool kRegistered = [] {
  RegisterCursorImage(IDC_FENNOX_POINT, MakeImage(kPointCursor));
  RegisterCursorImage(IDC_FENNOX_SETTING, MakeImage(kSettingCursor));
  return true;
}();

}  // namespace
