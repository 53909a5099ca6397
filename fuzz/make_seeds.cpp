// Writes the seed files the fuzz targets start from, beside the camera
// photographs: small JPEGs in the layouts the photographs lack, JPEG and
// TIFF files with hand-made EXIF blocks in both byte orders, bitmaps and
// defect maps as the program writes them.
//   make_seeds FOLDER    makes FOLDER/common and FOLDER/<target> for the
//                        bitmap, defect map, block repair and metadata
//                        carry targets
#include "defects/defect_map.h"
#include "defects/defect_map_file.h"
#include "defects/footprints.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct JpegLayout {
  const char* name;
  int components;
  J_COLOR_SPACE input, stored;
  bool progressive, sample444, arithmetic;
  int restartRows;
  // For the block repair's sources: the first component's sampling (0: the
  // library's), quality with steps above 255 allowed (16-bit tables), tables
  // fitted to the picture, restart markers every so many MCUs, noise in
  // place of the smooth pattern.
  int lumaH = 0, lumaV = 0;
  int quality = 75;
  bool optimise = false;
  int restartBlocks = 0;
  bool noisy = false;
};

// A small picture with some structure, encoded straight with the library.
Bytes EncodeJpeg(const JpegLayout& layout, int width, int height) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  // The 16-bit tables draw the library's note that they are not baseline.
  error.emit_message = [](j_common_ptr, int) {};
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = layout.components;
  info.in_color_space = layout.input;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, layout.stored);
  jpeg_set_quality(&info, layout.quality, layout.quality >= 25);
  if (layout.progressive) jpeg_simple_progression(&info);
  if (layout.sample444)
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  if (layout.lumaH) info.comp_info[0].h_samp_factor = layout.lumaH;
  if (layout.lumaV) info.comp_info[0].v_samp_factor = layout.lumaV;
  info.arith_code = layout.arithmetic;
  info.restart_in_rows = layout.restartRows;
  if (layout.restartBlocks) info.restart_interval = JDIMENSION(layout.restartBlocks);
  info.optimize_coding = layout.optimise;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * layout.components);
  std::uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < layout.components; ++k) {
        state = state * 1103515245u + 12345u;
        row[x * layout.components + k] = static_cast<JSAMPLE>(layout.noisy ? state >> 24 : x * 17 + y * 5 + k * 80);
      }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + size);
  free(out);
  return bytes;
}

// A TIFF structure with the tags the reader looks for: Make and Model in
// IFD0 (a short one in the value field), DateTime, and ExposureTime in the
// Exif IFD.
Bytes MakeTiff(bool intel) {
  Bytes t;
  auto u16 = [&](std::uint16_t v) {
    if (intel) t.insert(t.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    else t.insert(t.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  };
  auto u32 = [&](std::uint32_t v) {
    if (intel) { u16(std::uint16_t(v)); u16(std::uint16_t(v >> 16)); }
    else { u16(std::uint16_t(v >> 16)); u16(std::uint16_t(v)); }
  };
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    u16(tag); u16(type); u32(count);
    if (type == 2 && count <= 4) { t.insert(t.end(), {'A', 'B', 'C', 0}); return; }
    u32(value);
  };
  t.insert(t.end(), intel ? std::initializer_list<std::uint8_t>{'I', 'I'} : std::initializer_list<std::uint8_t>{'M', 'M'});
  u16(42);
  u32(8);
  // IFD0 at 8: four entries, next-IFD 0, then the Exif IFD at 62, data at 80.
  u16(4);
  entry(0x010F, 2, 4, 0);         // "ABC" in the value field
  entry(0x0110, 2, 12, 80);       // model text
  entry(0x0132, 2, 20, 92);       // DateTime
  entry(0x8769, 4, 1, 62);        // Exif IFD
  u32(0);
  u16(1);
  entry(0x829A, 5, 1, 112);       // ExposureTime
  u32(0);
  const char model[12] = "Fuzz Camera";
  t.insert(t.end(), model, model + 12);
  const char date[20] = "2003:12:14 12:01:44";
  t.insert(t.end(), date, date + 20);
  u32(1);
  u32(500);
  return t;
}

// The same bytes with the frame header claiming another size: a few bytes
// that ask the decoder for a huge picture, which it must refuse cheaply.
Bytes WithFrameSize(Bytes jpeg, int width, int height) {
  for (std::size_t at = 2; at + 9 < jpeg.size() && jpeg[at] == 0xFF;
       at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3])) {
    if (jpeg[at + 1] != 0xC0 && jpeg[at + 1] != 0xC2) continue;
    jpeg[at + 5] = std::uint8_t(height >> 8);
    jpeg[at + 6] = std::uint8_t(height);
    jpeg[at + 7] = std::uint8_t(width >> 8);
    jpeg[at + 8] = std::uint8_t(width);
    break;
  }
  return jpeg;
}

// An ICC-profile APP2 segment put before everything else, so that the EXIF
// block no longer stands first.
Bytes WithIccFirst(const Bytes& jpeg) {
  Bytes out{0xFF, 0xD8, 0xFF, 0xE2, 0x00, 0x40};
  const char tag[] = "ICC_PROFILE";
  out.insert(out.end(), tag, tag + sizeof tag);
  out.resize(out.size() + 0x40 - 2 - sizeof tag, 0x11);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// FF D8, APP1 "Exif\0\0" + tiff, then the rest of a real JPEG behind its SOI.
Bytes WithExif(const Bytes& tiff, const Bytes& jpeg) {
  Bytes out{0xFF, 0xD8, 0xFF, 0xE1};
  const std::size_t length = 2 + 6 + tiff.size();
  out.push_back(std::uint8_t(length >> 8));
  out.push_back(std::uint8_t(length));
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Sources for the block repair: the codings its assumptions could miss.
// Tables fitted to a smooth and to a noisy picture (few codes, and long
// ones), 16-bit quantization tables, restart markers, progressive scans,
// sampling that leaves edge MCUs half outside odd sizes.
void MakeRepairSources(const fs::path& folder) {
  constexpr int kRgb = 3;
  const struct {
    JpegLayout layout;
    int width, height;
  } sources[] = {
      {{.name = "optimised-smooth-420", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .quality = 90,
        .optimise = true}, 33, 17},
      {{.name = "optimised-noisy-422", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .lumaH = 2,
        .lumaV = 1, .quality = 95, .optimise = true, .noisy = true}, 17, 13},
      {{.name = "optimised-440-restarts", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .lumaH = 1,
        .lumaV = 2, .quality = 85, .optimise = true, .restartBlocks = 2, .noisy = true}, 23, 19},
      {{.name = "sixteen-bit-tables", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .quality = 3,
        .noisy = true}, 16, 16},
      {{.name = "progressive-odd", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .progressive = true,
        .noisy = true}, 19, 11},
      {{.name = "grey-optimised-restarts", .components = 1, .input = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE,
        .quality = 90, .optimise = true, .restartBlocks = 3, .noisy = true}, 9, 33},
      {{.name = "one-pixel", .components = kRgb, .input = JCS_RGB, .stored = JCS_YCbCr, .optimise = true}, 1, 1},
  };
  for (const auto& s : sources)
    Save(folder / (std::string(s.layout.name) + ".jpg"), EncodeJpeg(s.layout, s.width, s.height));
}

// A camera's layout for the metadata carry: an EXIF block, a multi-picture
// index listing the picture and a preview, the preview behind the picture.
void MakeMultiPicture(const fs::path& folder) {
  const JpegLayout rgb{"multi-picture", 3, JCS_RGB, JCS_YCbCr, false, false, false, 0};
  const Bytes picture = EncodeJpeg(rgb, 16, 8);
  const Bytes preview = EncodeJpeg(rgb, 8, 8);
  Bytes mpf{'M', 'P', 'F', 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 2,
            0xB0, 0x01, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2,     // NumberOfImages 2
            0xB0, 0x02, 0, 7, 0, 0, 0, 32, 0, 0, 0, 38,   // MPEntry, 32 bytes at 38
            0, 0, 0, 0};
  mpf.resize(mpf.size() + 32, 0);  // the entries, filled in below
  Bytes file{0xFF, 0xD8, 0xFF, 0xE2, std::uint8_t((mpf.size() + 2) >> 8), std::uint8_t(mpf.size() + 2)};
  file.insert(file.end(), mpf.begin(), mpf.end());
  file.insert(file.end(), picture.begin() + 2, picture.end());
  file = WithExif(MakeTiff(false), file);
  const std::size_t base = std::size_t(std::search(file.begin(), file.end(), mpf.begin(), mpf.begin() + 4) - file.begin()) + 4;
  const auto put = [&file](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
  };
  put(base + 38, 0x20030000);
  put(base + 38 + 4, std::uint32_t(file.size()));
  put(base + 38 + 16, 0x00010001);
  put(base + 38 + 20, std::uint32_t(preview.size()));
  put(base + 38 + 24, std::uint32_t(file.size() - base));
  file.insert(file.end(), preview.begin(), preview.end());
  Save(folder / "multi-picture.jpg", file);
}

void MakeBitmaps(const fs::path& folder) {
  CDibProcessor processor;
  for (auto [width, height] : {std::pair{5, 3}, std::pair{1, 1}, std::pair{0, 0}, std::pair{4, 2}}) {
    CDib32 picture;
    picture.Resize(width, height);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) picture.SetPixel(c, r, static_cast<std::uint32_t>(c * 0x102030 + r * 0x050607));
    const std::string name = "bitmap-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
    processor.Save(picture, (folder / name).c_str(), 90);
  }
}

void MakeMaps(const fs::path& folder) {
  DefectMap empty;
  empty.width = 640;
  empty.height = 480;
  empty.modelSize = "Camera-640x480";
  empty.level = 10;
  Save(folder / "empty.ccd", EncodeDefectMap(empty));

  DefectMap some = empty;
  for (std::uint32_t i = 0; i < 3; ++i) {
    some.positions.push_back(PackPosition(static_cast<int>(i * 7), 480, static_cast<int>(i)));
    some.values.push_back(0xF0F0F0 + i);
  }
  some.count = 3;
  Save(folder / "three.ccd", EncodeDefectMap(some));

  DefectMap longName = some;
  longName.modelSize = CString(std::string(300, 'N')) + "-640x480";  // the 0xFF + u16 length form
  Save(folder / "long-name.ccd", EncodeDefectMap(longName));
}

void MakeFootprints(const fs::path& folder) {
  Save(folder / "empty.fp", EncodeFootprints(Footprints{640, 480, {}}, 0));
  Save(folder / "spots.fp",
       EncodeFootprints(GrowFootprints({PackPosition(3, 48, 4), PackPosition(0, 48, 0), PackPosition(63, 48, 47)}, 64,
                                       48, nullptr, 0),
                        0x12345678u));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* sub :
       {"common", "fuzz_load_bitmap", "fuzz_defect_map", "fuzz_footprint_file", "fuzz_jpeg_repair", "fuzz_metadata_carry"})
    fs::create_directories(root / sub);

  const JpegLayout layouts[] = {
      {"baseline-420", 3, JCS_RGB, JCS_YCbCr, false, false, false, 0},
      {"baseline-444", 3, JCS_RGB, JCS_YCbCr, false, true, false, 0},
      {"progressive", 3, JCS_RGB, JCS_YCbCr, true, false, false, 0},
      {"restarts", 3, JCS_RGB, JCS_YCbCr, false, false, false, 1},
      {"arithmetic", 3, JCS_RGB, JCS_YCbCr, false, false, true, 0},
      {"grey", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, false, false, 0},
      {"cmyk", 4, JCS_CMYK, JCS_CMYK, false, false, false, 0},
      {"ycck", 4, JCS_CMYK, JCS_YCCK, false, false, false, 0},
  };
  for (const JpegLayout& layout : layouts) Save(root / "common" / (std::string(layout.name) + ".jpg"), EncodeJpeg(layout, 19, 11));

  const Bytes small = EncodeJpeg(layouts[0], 16, 8);
  Save(root / "common" / "exif-intel.jpg", WithExif(MakeTiff(true), small));
  Save(root / "common" / "exif-motorola.jpg", WithExif(MakeTiff(false), small));
  Save(root / "common" / "exif-behind-icc.jpg", WithIccFirst(WithExif(MakeTiff(true), small)));
  // Beyond the fuzz targets' pixel limit, and within it but beyond the
  // library memory they allow a progressive full-colour picture.
  Save(root / "common" / "progressive-claims-24000.jpg", WithFrameSize(EncodeJpeg(layouts[2], 19, 11), 24000, 24000));
  const JpegLayout progressive444{"progressive-444", 3, JCS_RGB, JCS_YCbCr, true, true, false, 0};
  Save(root / "common" / "progressive-claims-2000.jpg", WithFrameSize(EncodeJpeg(progressive444, 19, 11), 2000, 2000));
  Save(root / "common" / "tiff-intel.tif", MakeTiff(true));
  Save(root / "common" / "tiff-motorola.tif", MakeTiff(false));

  MakeBitmaps(root / "fuzz_load_bitmap");
  MakeRepairSources(root / "fuzz_jpeg_repair");
  MakeMultiPicture(root / "fuzz_metadata_carry");
  MakeMaps(root / "fuzz_defect_map");
  MakeFootprints(root / "fuzz_footprint_file");
  return 0;
}
