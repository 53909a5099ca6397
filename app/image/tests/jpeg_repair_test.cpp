#include "image/jpeg_repair.h"
#include "image/jpeg_readback_p.h"

#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/testing/library_jpeg.h"

#include "core/file_io.h"
#include "core/parallel.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <random>
#include <set>
#include <tuple>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JpegRepair::Refusal;

const std::string kFixtures = LUMISAN_FIXTURES_DIR;

// How a test source is coded, and what the repair changes in it.
struct Coding {
  const char* name;
  int lumaH, lumaV;  // luma sampling factors (chroma 1 x 1)
  bool grey = false;
  int restartInterval = 0;
  bool progressive = false;
  bool arithmetic = false;
  int quality = 97;  // about what cameras use
  bool wideChange = false;  // a change over much of the picture, not a few pixels
  // Huffman tables fitted to the picture, as most cameras and phones write
  // them: a repaired block may need a code they lack.
  bool optimise = false;
  bool gradient = false;  // a smooth picture of odd size in place of the camera photograph
  unsigned randomSeed = 0;  // nonzero: random changed pixels as well
};

struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }
void CountWarning(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// Encodes a picture (CDib32, rows bottom-up) with the library, with a
// comment, a multi-picture index and an appended preview.
Bytes Encode(const CDib32& picture, const Coding& coding) {
  const auto configure = [&coding](jpeg_compress_struct& info) {
    if (coding.grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, coding.quality, TRUE);
    info.comp_info[0].h_samp_factor = coding.lumaH;
    info.comp_info[0].v_samp_factor = coding.lumaV;
    info.restart_interval = JDIMENSION(coding.restartInterval);
    info.arith_code = coding.arithmetic;
    info.optimize_coding = coding.optimise;
    if (coding.progressive) jpeg_simple_progression(&info);
  };
  const auto markers = [](jpeg_compress_struct& info) {
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>("kept"), 4);
    jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>("MPF\0MM\0\0\0\x2A"), 10);
  };
  Bytes bytes = LibraryJpeg(picture, configure, markers);
  const Bytes preview{0xFF, 0xD8, 0xFF, 0xD9};
  bytes.insert(bytes.end(), preview.begin(), preview.end());
  return bytes;
}

// Every block's coefficients of every component, and the saved markers.
struct Coefficients {
  std::vector<std::vector<std::vector<JCOEF>>> blocks;  // [component][block row * width + column][k]
  std::vector<int> widthInBlocks;
  std::vector<std::pair<int, std::string>> markers;
  std::vector<std::vector<UINT16>> quantTables;  // per component
  std::vector<std::pair<int, int>> sampling;
  bool progressive = false;
  unsigned restartInterval = 0;
  long warnings = 0;  // the decoder's, corrupt data among them
};

bool ReadCoefficients(const Bytes& file, Coefficients& out) {
  jpeg_decompress_struct info{};
  ErrorExit error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOut;
  error.manager.emit_message = CountWarning;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  for (int app = 0; app < 16; ++app) jpeg_save_markers(&info, JPEG_APP0 + app, 0xFFFF);
  jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  out.progressive = info.progressive_mode;
  out.restartInterval = info.restart_interval;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    out.widthInBlocks.push_back(int(comp.width_in_blocks));
    out.sampling.emplace_back(comp.h_samp_factor, comp.v_samp_factor);
    out.quantTables.emplace_back(comp.quant_table->quantval, comp.quant_table->quantval + DCTSIZE2);
    auto& blocks = out.blocks.emplace_back();
    for (JDIMENSION by = 0; by < comp.height_in_blocks; ++by) {
      JBLOCKARRAY row =
          (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], by, 1, FALSE);
      for (JDIMENSION bx = 0; bx < comp.width_in_blocks; ++bx) blocks.emplace_back(row[0][bx], row[0][bx] + DCTSIZE2);
    }
  }
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    out.markers.emplace_back(m->marker, std::string(reinterpret_cast<char*>(m->data), m->data_length));
  jpeg_finish_decompress(&info);
  out.warnings = info.err->num_warnings;
  jpeg_destroy_decompress(&info);
  return true;
}

// Decodes bytes as the program does (through a file and CDibProcessor).
CDib32 Decode(const CTempFolder& folder, const Bytes& bytes, const std::string& name) {
  const std::string path = folder.File(name);
  // The function returns a value, so the fatal ASSERT macros cannot be used. A failed write is
  // recorded and the load still runs.
  EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()).ok());
  CDibProcessor processor;
  CDib32 picture;
  processor.Load(picture, path.c_str());
  return picture;
}

CDib32 Fixture(const CTempFolder& folder, const std::string& name) {
  CDibProcessor processor;
  CDib32 picture;
  processor.Load(picture, (kFixtures + "/" + name).c_str());
  // Turns a fixture that cannot be loaded into a visible failure with its name, instead of odd
  // results later in the test.
  EXPECT_GT(picture.GetWidth(), 0) << name;
  (void)folder;
  return picture;
}

// Pixels (x, y from the top) that a repair changes: scattered single
// pixels, as pixel replacement makes them, and one 3 x 3 patch; or, for a
// wide change, a band over a fifth of the picture as well; with a seed,
// 300 random pixels too.
std::vector<std::pair<int, int>> ChangedPixels(int width, int height, bool wide = false, unsigned seed = 0) {
  std::vector<std::pair<int, int>> pixels;
  if (wide)
    for (int y = height / 2; y < height / 2 + height / 5; ++y)
      for (int x = 0; x < width; ++x) pixels.emplace_back(x, y);
  for (int i = 0; i < 40; ++i) pixels.emplace_back((i * 97 + 13) % width, (i * 61 + 7) % height);
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) pixels.emplace_back(width / 2 + dx, height / 3 + dy);
  pixels.emplace_back(width - 1, height - 1);  // a corner block partly outside the picture
  if (seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 300; ++i) pixels.emplace_back(int(random() % unsigned(width)), int(random() % unsigned(height)));
  }
  return pixels;
}

// A smooth picture of odd size: its fitted Huffman tables hold few codes,
// and its edge MCUs reach beyond the picture.
CDib32 Gradient() {
  CDib32 picture;
  picture.Resize(333, 251);
  for (int y = 0; y < 251; ++y)
    for (int x = 0; x < 333; ++x)
      picture.SetPixel(x, y, std::uint32_t(x * 255 / 333) << 16 | std::uint32_t(y * 255 / 251) << 8 |
                                 std::uint32_t((x + y) * 255 / 584));
  return picture;
}

// Converts from rows counted downwards: in a picture 360 high, y = 0 at the top is stored row 359.
void SetTopDown(CDib32& picture, int x, int y, std::uint32_t value) {
  picture.SetPixel(x, picture.GetHeight() - 1 - y, value);
}
// The mask drops the top byte, so comparisons look at the three colour bytes only.
std::uint32_t GetTopDown(const CDib32& picture, int x, int y) {
  return picture.GetPixel(x, picture.GetHeight() - 1 - y) & 0xFFFFFF;
}

class JpegRepairTest : public ::testing::TestWithParam<Coding> {
 protected:
  CTempFolder m_dir;
  CScriptedUserInterface m_ui;
  // Takes the address of m_ui, so it has to be declared after it. Members are destroyed in reverse
  // order, which ends the scope before the interface goes.
  CUserInterfaceScope m_scope{&m_ui};
};

// The blocks a set of changed pixels touches, by the sampling of a file:
// component c's block holds pixel (x, y) at (x / (8 * Hmax / h), y / ...).
std::set<std::tuple<int, int, int>> TouchedBlocks(const Coefficients& file,
                                                  const std::vector<std::pair<int, int>>& pixels) {
  // With 2 x 2 luma sampling a luma block spans 8 pixels and a chroma block 16. Pixel (100, 50)
  // then touches luma block (12, 6) and block (6, 3) in both chroma components. The set merges
  // pixels that share a block, so its size is the number of distinct blocks.
  int hMax = 1, vMax = 1;
  for (auto [h, v] : file.sampling) hMax = std::max(hMax, h), vMax = std::max(vMax, v);
  std::set<std::tuple<int, int, int>> touched;
  for (int c = 0; c < int(file.sampling.size()); ++c)
    for (auto [x, y] : pixels)
      touched.insert({c, x / (8 * hMax / file.sampling[c].first), y / (8 * vMax / file.sampling[c].second)});
  return touched;
}

// The repair that decodes the original again as it compares writes the
// very file the one given the decoded original does, on a helper thread
// or on the caller's.
void ExpectTheSameWithoutTheOriginal(const Bytes& source, const CDib32& processed, const Bytes& expected,
                                     const JpegRepair::Result& expectedResult) {
  const int threads = WorkerThreads();
  for (const int workers : {threads, 1}) {
    SCOPED_TRACE(workers == 1 ? "one thread" : "helper threads");
    SetWorkerThreads(workers);
    Bytes output;
    const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(source, processed, output);
    EXPECT_TRUE(result.ok()) << result.reason;
    EXPECT_EQ(result.blocksReencoded, expectedResult.blocksReencoded);
    EXPECT_EQ(result.blocksTotal, expectedResult.blocksTotal);
    EXPECT_TRUE(output == expected) << "the files differ (" << output.size() << " and " << expected.size()
                                    << " bytes)";
  }
  SetWorkerThreads(threads);
}

TEST_P(JpegRepairTest, OnlyTheBlocksHoldingAChangedPixelChange) {
  const Coding coding = GetParam();
  const Bytes source = Encode(coding.gradient ? Gradient() : Fixture(m_dir, "canon-s40.jpg"), coding);
  const CDib32 original = Decode(m_dir, source, "source.jpg");
  CDib32 processed = original;
  const auto pixels =
      ChangedPixels(original.GetWidth(), original.GetHeight(), coding.wideChange, coding.randomSeed);
  // Dark pixels turn white and light ones black, as a hot pixel and its
  // repair do: a change in every component, grey included.
  for (auto [x, y] : pixels)
    SetTopDown(processed, x, y, (GetTopDown(original, x, y) & 0x008000) ? 0x000000 : 0xFFFFFF);

  Bytes repaired;
  const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(source, original, processed, repaired);
  ASSERT_TRUE(result.ok()) << result.reason;
  ExpectTheSameWithoutTheOriginal(source, processed, repaired, result);

  Coefficients before, after;
  ASSERT_TRUE(ReadCoefficients(source, before));
  ASSERT_TRUE(ReadCoefficients(repaired, after));
  EXPECT_EQ(after.warnings, 0);
  ASSERT_EQ(after.blocks.size(), before.blocks.size());
  EXPECT_EQ(after.sampling, before.sampling);
  EXPECT_EQ(after.quantTables, before.quantTables);
  EXPECT_EQ(after.restartInterval, before.restartInterval);
  EXPECT_EQ(after.progressive, before.progressive);

  const auto touched = TouchedBlocks(before, pixels);
  long total = 0, differing = 0;
  for (int c = 0; c < int(before.blocks.size()); ++c) {
    ASSERT_EQ(after.blocks[c].size(), before.blocks[c].size());
    for (std::size_t i = 0; i < before.blocks[c].size(); ++i, ++total) {
      const int bx = int(i) % before.widthInBlocks[c], by = int(i) / before.widthInBlocks[c];
      if (touched.count({c, bx, by})) {
        differing += after.blocks[c][i] != before.blocks[c][i];
        continue;
      }
      ASSERT_EQ(after.blocks[c][i], before.blocks[c][i]) << "component " << c << " block " << bx << "," << by;
    }
  }
  // The count is of the blocks whose coefficients changed.
  EXPECT_EQ(result.blocksReencoded, differing);
  EXPECT_EQ(result.blocksTotal, total);
  EXPECT_GT(differing, long(touched.size()) / 2);

  // Every segment travels, the multi-picture index too; the file ends with
  // the picture's end marker (the preview behind it is the caller's).
  EXPECT_EQ(after.markers, before.markers);
  ASSERT_GE(repaired.size(), 2u);
  EXPECT_EQ(repaired[repaired.size() - 2], 0xFF);
  EXPECT_EQ(repaired.back(), 0xD9);
  EXPECT_EQ(std::search(repaired.begin() + 2, repaired.end(), source.end() - 4, source.end()), repaired.end());
}

INSTANTIATE_TEST_SUITE_P(
    Codings, JpegRepairTest,
    ::testing::Values(Coding{"yuv444", 1, 1}, Coding{"yuv422", 2, 1}, Coding{"yuv420", 2, 2},
                      Coding{"grey", 1, 1, true}, Coding{"restarts", 2, 2, false, 3},
                      Coding{"progressive", 2, 2, false, 0, true},
                      Coding{.name = "wideChange", .lumaH = 2, .lumaV = 2, .wideChange = true},
                      Coding{.name = "optimised420", .lumaH = 2, .lumaV = 2, .optimise = true, .randomSeed = 1},
                      Coding{.name = "optimised444", .lumaH = 1, .lumaV = 1, .optimise = true, .randomSeed = 2},
                      Coding{.name = "optimisedGradient420", .lumaH = 2, .lumaV = 2, .quality = 90,
                             .optimise = true, .gradient = true, .randomSeed = 3},
                      Coding{.name = "optimisedGradient422Restarts", .lumaH = 2, .lumaV = 1, .restartInterval = 5,
                             .quality = 90, .optimise = true, .gradient = true, .randomSeed = 4},
                      Coding{.name = "optimisedGradientGrey", .lumaH = 1, .lumaV = 1, .grey = true, .quality = 90,
                             .optimise = true, .gradient = true, .randomSeed = 5},
                      Coding{.name = "optimisedGradientWide", .lumaH = 2, .lumaV = 2, .quality = 90,
                             .wideChange = true, .optimise = true, .gradient = true}),
    [](const auto& info) { return std::string(info.param.name); });

// Mean squared error of the RGB samples over the 16 x 16 units holding a
// changed pixel.
double ChangedUnitError(const CDib32& a, const CDib32& b, const std::vector<std::pair<int, int>>& pixels) {
  // A unit of 16 x 16 is the area one chroma block covers with 2 x 2 sampling, so it holds
  // everything a changed pixel can affect there. Limiting the error to these units keeps unchanged
  // areas from diluting it.
  std::set<std::pair<int, int>> units;
  for (auto [x, y] : pixels) units.insert({x / 16, y / 16});
  double sum = 0;
  long count = 0;
  for (auto [ux, uy] : units)
    for (int y = uy * 16; y < std::min(uy * 16 + 16, a.GetHeight()); ++y)
      for (int x = ux * 16; x < std::min(ux * 16 + 16, a.GetWidth()); ++x) {
        const std::uint32_t p = GetTopDown(a, x, y), q = GetTopDown(b, x, y);
        for (int shift : {0, 8, 16}) {
          const double d = double(p >> shift & 0xFF) - double(q >> shift & 0xFF);
          sum += d * d;
          ++count;
        }
      }
  // The list of pixels must not be empty, or this divides zero by zero.
  return sum / double(count);
}

TEST_F(JpegRepairTest, RepairedPixelsComeCloserThanAFullReencodeAndTheFileKeepsItsSize) {
  // A camera-like photograph with hot pixels, repaired by the pixel above.
  CDib32 camera = Fixture(m_dir, "canon-s40.jpg");
  // The height is passed one short because the pixels are used at y + 1, which has to stay inside
  // the picture.
  const auto pixels = ChangedPixels(camera.GetWidth(), camera.GetHeight() - 1);
  for (auto [x, y] : pixels) SetTopDown(camera, x, y + 1, 0xF0F0F0);
  const Bytes source = Encode(camera, Coding{"camera", 2, 2});
  const CDib32 original = Decode(m_dir, source, "source.jpg");
  CDib32 processed = original;
  // Each replacement is read from original, so the order of the list has no influence on the
  // result.
  for (auto [x, y] : pixels) SetTopDown(processed, x, y + 1, GetTopDown(original, x, y));

  Bytes repaired;
  ASSERT_TRUE(JpegRepair::RepairChangedBlocks(source, original, processed, repaired).ok());
  // The changed pixels lie one row below the listed ones, and the error has to be measured in the
  // units that hold them.
  std::vector<std::pair<int, int>> shifted;
  for (auto [x, y] : pixels) shifted.emplace_back(x, y + 1);
  const double repairError = ChangedUnitError(Decode(m_dir, repaired, "repaired.jpg"), processed, shifted);
  // Both the repair and the full re-encodes are measured against the same processed picture. The
  // source itself was coded at 97.
  for (int quality : {85, 95}) {
    const double full = ChangedUnitError(
        Decode(m_dir, Encode(processed, Coding{"full", 2, 2, false, 0, false, false, quality}), "full.jpg"),
        processed, shifted);
    EXPECT_LT(repairError, full) << "quality " << quality;
  }
  // The source carries a 4-byte preview that the repair leaves out.
  EXPECT_NEAR(double(repaired.size()), double(source.size() - 4), 0.02 * double(source.size()));
}

TEST_F(JpegRepairTest, WhatCannotBeRepairedExactlyIsRefusedWithItsReason) {
  const CDib32 picture = Fixture(m_dir, "nikon-e4600.jpg");
  const Bytes plain = Encode(picture, Coding{"plain", 2, 2});
  CDib32 smaller;
  // Its content does not matter: eight columns fewer are enough to make the sizes disagree.
  smaller.Resize(picture.GetWidth() - 8, picture.GetHeight());
  Bytes lossless = plain;  // the frame header turned into a lossless one
  // Starts behind the two-byte start marker and changes only the first baseline frame marker,
  // 0xC0, to the lossless one, 0xC3. The rest of the file stays as it was.
  for (std::size_t i = 2; i + 1 < lossless.size(); ++i)
    if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) {
      lossless[i + 1] = 0xC3;
      break;
    }
  // Two thirds of the file keep the headers and lose the end of the picture data.
  Bytes truncated(plain.begin(), plain.begin() + long(plain.size() * 2 / 3));
  const Bytes bitmap{'B', 'M', 0, 0};

  struct Case {
    const char* name;
    Bytes source;
    const CDib32* processed;
    Refusal expected;
  } cases[] = {
      {"bitmap", bitmap, &picture, Refusal::NotJpeg},
      {"other size", plain, &smaller, Refusal::OtherSize},
      {"arithmetic", Encode(picture, Coding{"arith", 2, 2, false, 0, false, true}), &picture,
       Refusal::ArithmeticCoding},
      {"lossless", lossless, &picture, Refusal::UnsupportedCoding},
      {"truncated", truncated, &picture, Refusal::DamagedSource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so the check for an empty output proves that a refusal clears what the
    // caller passed in.
    Bytes output{1, 2, 3};
    const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(c.source, picture, *c.processed, output);
    EXPECT_EQ(result.refusal, c.expected) << result.reason;
    EXPECT_TRUE(output.empty());
    if (c.processed == &picture) {
      // The cut source is the exception: its headers still supply tables and sampling, and the
      // pixels come from the processed picture, so a whole re-encode succeeds. The row with the
      // other size is skipped by the pointer comparison above.
      EXPECT_EQ(JpegRepair::ReencodeLikeSource(c.source, *c.processed, output).refusal,
                c.expected == Refusal::DamagedSource ? Refusal::None : c.expected);
    }
  }
}

// Where segment `marker` starts (its 0xFF), walking the segments; npos when
// the file has none before its scan data.
std::size_t SegmentAt(const Bytes& jpeg, int marker) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    if (jpeg[at + 1] == marker) return at;
    if (jpeg[at + 1] == 0xDA) break;
    at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  return std::string::npos;
}

// The first byte of the scan's entropy-coded data.
std::size_t ScanDataAt(const Bytes& jpeg) {
  const std::size_t sos = SegmentAt(jpeg, 0xDA);
  return sos == std::string::npos ? sos : sos + 2 + (std::size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
}

TEST_F(JpegRepairTest, HostileSourcesAreRefusedWithoutACrash) {
  const CDib32 picture = Fixture(m_dir, "canon-s40.jpg");
  const Bytes plain = Encode(picture, Coding{"plain", 2, 2});
  CDib32 processed = picture;
  for (auto [x, y] : ChangedPixels(picture.GetWidth(), picture.GetHeight())) SetTopDown(processed, x, y, 0xFFFFFF);

  Bytes zeroStep = plain;  // DQT: marker, length, Pq/Tq, then the first step
  zeroStep[SegmentAt(zeroStep, 0xDB) + 5] = 0;
  Bytes table91 = plain;  // SOF0: marker, length, P, Y, X, Nf, then Ci, HV, Tq
  table91[SegmentAt(table91, 0xC0) + 12] = 91;
  const std::size_t data = ScanDataAt(plain);
  Bytes flipped = plain;
  for (std::size_t i = 0; i < 32; ++i) flipped[(data + plain.size()) / 2 + i] ^= 0x24;
  Bytes badCode = plain;  // 32 one bits: no JPEG Huffman code is all ones
  const std::size_t middle = (data + plain.size()) / 2;
  for (std::size_t i = 0; i < 8; i += 2) badCode[middle + i] = 0xFF, badCode[middle + i + 1] = 0x00;

  struct Case {
    const char* name;
    Bytes source;
    bool headerDamaged;  // refused by the re-encode too
  } cases[] = {
      {"zero quantization step", zeroStep, true},
      {"quantization table 91", table91, true},
      {"flipped scan bytes", flipped, false},
      {"bad Huffman code", badCode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes output{1, 2, 3};
    const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(c.source, picture, processed, output);
    EXPECT_EQ(result.refusal, Refusal::DamagedSource) << result.reason;
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(output.empty());
    output = {1, 2, 3};
    const JpegRepair::Result streamed = JpegRepair::RepairChangedBlocks(c.source, processed, output);
    EXPECT_EQ(streamed.refusal, Refusal::DamagedSource) << streamed.reason;
    EXPECT_TRUE(output.empty());
    const JpegRepair::Result reencoded = JpegRepair::ReencodeLikeSource(c.source, processed, output);
    EXPECT_EQ(reencoded.refusal, c.headerDamaged ? Refusal::DamagedSource : Refusal::None) << reencoded.reason;
    EXPECT_EQ(output.empty(), c.headerDamaged);
  }

  // A 16-bit step of 8192: the encoder would divide by 8 x 8192 in 16 bits
  // (zero). The block repair needs no encoder division and works.
  Bytes hugeStep = LibraryJpeg(picture, [](jpeg_compress_struct& info) {
    unsigned steps[DCTSIZE2];
    std::fill(std::begin(steps), std::end(steps), 4096u);
    jpeg_add_quant_table(&info, 0, steps, 100, FALSE);
  });
  const std::size_t dqt = SegmentAt(hugeStep, 0xDB);  // marker, length, Pq/Tq 0x10, then 16-bit steps
  ASSERT_EQ(hugeStep[dqt + 4], 0x10);
  hugeStep[dqt + 5] = 0x20, hugeStep[dqt + 6] = 0x00;
  const CDib32 decoded = Decode(m_dir, hugeStep, "huge-step.jpg");
  Bytes output;
  EXPECT_EQ(JpegRepair::ReencodeLikeSource(hugeStep, decoded, output).refusal, Refusal::UnsupportedCoding);
  EXPECT_TRUE(output.empty());
  CDib32 changed = decoded;
  SetTopDown(changed, 5, 5, 0xFFFFFF);
  EXPECT_TRUE(JpegRepair::RepairChangedBlocks(hugeStep, decoded, changed, output).ok());
}

// Coefficients copied into a file with tables fitted to them: the size of
// an optimally coded file with the same picture.
Bytes Optimised(const Bytes& file) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  jpeg_error_mgr inError{}, outError{};
  in.err = jpeg_std_error(&inError);
  out.err = jpeg_std_error(&outError);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, file.data(), file.size());
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  jpeg_copy_critical_parameters(&in, &out);
  out.optimize_coding = TRUE;
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  std::free(buffer);
  return bytes;
}

TEST_F(JpegRepairTest, ADenseChangeGetsFittedTablesWhenTheSourcesWouldGrowTheFile) {
  // A camera-like 4:4:4 file with the standard tables, and a change over
  // most of its blocks, as a dark-frame subtraction makes it.
  const Bytes source = Encode(Fixture(m_dir, "canon-s40.jpg"), Coding{"camera444", 1, 1});
  const CDib32 original = Decode(m_dir, source, "source.jpg");
  CDib32 processed = original;
  std::mt19937 random(11);
  for (int y = 0; y < processed.GetHeight(); ++y)
    for (int x = 0; x < processed.GetWidth(); ++x)
      if (random() % 3 == 0) SetTopDown(processed, x, y, GetTopDown(original, x, y) ^ 0x070707);
  Bytes repaired;
  const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(source, original, processed, repaired);
  ASSERT_TRUE(result.ok()) << result.reason;
  // Too many changed pixels to list: the repair without the original
  // decodes it whole after all.
  ExpectTheSameWithoutTheOriginal(source, processed, repaired, result);
  const double optimal = double(Optimised(repaired).size());
  const double picture = double(source.size() - 4);  // the preview behind it is not the repair's
  EXPECT_LE(double(repaired.size()), 1.02 * std::max(picture, optimal))
      << "source " << picture << ", optimally coded " << optimal;
}

// The repair's own reader of what it wrote, against the library's reading
// of the same file: every coding of the table, the file handed over in
// small pieces; one coefficient meant otherwise, a cut file or a changed
// byte of the scan must each be caught.
TEST_F(JpegRepairTest, TheReadBackAgreesWithTheLibraryAndCatchesEveryDifference) {
  const CDib32 picture = Gradient();
  for (const Coding& coding : {Coding{"yuv420", 2, 2}, Coding{"yuv422restarts", 2, 1, false, 2},
                               Coding{"grey", 1, 1, true, 0, false, false, 90, false, true},
                               Coding{.name = "optimised444restarts", .lumaH = 1, .lumaV = 1, .restartInterval = 7,
                                      .optimise = true}}) {
    SCOPED_TRACE(coding.name);
    Bytes file = LibraryJpeg(picture, [&](jpeg_compress_struct& info) {
      if (coding.grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
      info.comp_info[0].h_samp_factor = coding.lumaH;
      info.comp_info[0].v_samp_factor = coding.lumaV;
      info.restart_interval = JDIMENSION(coding.restartInterval);
      info.optimize_coding = coding.optimise;
    });
    Coefficients read;
    ASSERT_TRUE(ReadCoefficients(file, read));
    struct Block {
      JCOEF coefficients[DCTSIZE2];
    };
    std::vector<std::vector<Block>> storage(read.blocks.size());
    JpegRepair::BlockRows rows;
    JpegRepair::MeantFile meant;
    meant.width = picture.GetWidth();
    meant.height = picture.GetHeight();
    meant.restartInterval = unsigned(coding.restartInterval);
    meant.rows = &rows;
    for (std::size_t c = 0; c < read.blocks.size(); ++c) {
      const long width = read.widthInBlocks[c], height = long(read.blocks[c].size()) / width;
      for (const auto& block : read.blocks[c]) {
        Block copy;
        std::copy(block.begin(), block.end(), copy.coefficients);
        storage[c].push_back(copy);
      }
      rows.width.push_back(width);
      rows.height.push_back(height);
      rows.rows.emplace_back();
      for (long by = 0; by < height; ++by)
        rows.rows.back().push_back(reinterpret_cast<JBLOCKROW>(&storage[c][std::size_t(by * width)]));
      JpegRepair::MeantFile::Component component{read.sampling[c].first, read.sampling[c].second, {}};
      std::copy(read.quantTables[c].begin(), read.quantTables[c].end(), component.steps);
      meant.components.push_back(component);
    }
    const auto readsBack = [&](const Bytes& bytes) {
      JpegRepair::ByteFeed feed;
      for (std::size_t at = 0; at < bytes.size(); at += 7) feed.Append(&bytes[at], std::min<std::size_t>(7, bytes.size() - at));
      feed.Close();
      std::string why;
      return JpegRepair::ReadsBackAsMeant(feed, meant, &why);
    };
    EXPECT_TRUE(readsBack(file));
    EXPECT_FALSE(readsBack(Bytes(file.begin(), file.end() - 40)));
    Bytes flipped = file;
    flipped[(ScanDataAt(file) + file.size()) / 2] ^= 0x10;
    EXPECT_FALSE(readsBack(flipped));
    JCOEF& last = storage.back().back().coefficients[DCTSIZE2 - 1];
    ++last;
    EXPECT_FALSE(readsBack(file));
    --last;
    EXPECT_TRUE(readsBack(file));
  }
}

// Coefficients are not compared here, because every block is encoded anew. What has to match are
// the settings taken from the source.
TEST_F(JpegRepairTest, AWholePictureReencodeKeepsTheSourcesTablesAndSampling) {
  const CDib32 picture = Fixture(m_dir, "canon-s40.jpg");
  // The first coding uses quality 92 instead of the default 97, so an encoder with one fixed
  // quality could not match the tables of every source.
  for (const Coding& coding : {Coding{"yuv422", 2, 1, false, 0, false, false, 92}, Coding{"grey", 1, 1, true},
                               Coding{"progressive", 2, 2, false, 4, true}}) {
    SCOPED_TRACE(coding.name);
    const Bytes source = Encode(picture, coding);
    Bytes output;
    ASSERT_TRUE(JpegRepair::ReencodeLikeSource(source, picture, output).ok());
    Coefficients before, after;
    ASSERT_TRUE(ReadCoefficients(source, before));
    ASSERT_TRUE(ReadCoefficients(output, after));
    EXPECT_EQ(after.quantTables, before.quantTables);
    EXPECT_EQ(after.sampling, before.sampling);
    EXPECT_EQ(after.progressive, before.progressive);
    EXPECT_EQ(after.restartInterval, before.restartInterval);
  }
}

}  // namespace
