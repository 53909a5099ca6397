// The block mode (--lossless) as a user runs it, checked by a reader of its
// own: photos coded in ways a camera's encoder may choose (fitted Huffman
// tables, progressive scans, restart markers, every sampling, sizes that
// are no multiple of a block), defects registered from a dark-noise
// exposure at random places, and every result read back coefficient by
// coefficient with the library alone, on its careful path, which warns of
// a bad code.
#include "batch_test_support.h"

#include "defects/testing/photo_set.h"
#include "exif/testing/exif_model.h"

#include <gtest/gtest.h>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// One row of the coding table for CodedPhoto; name only labels a failure. Some sizes end inside an
// MCU: 203 x 141 with 2 x 2 sampling has MCUs of 16 x 16 pixels, so the last column holds 11
// pixels and the last row 13.
struct Coding {
  const char* name;
  int h, v;  // luminance sampling (the chroma components 1 x 1)
  bool optimize;
  bool progressive;
  // MCU rows between two restart markers; 0 writes none.
  int restartRows;
  int width, height;
};

// A textured scene coded as row says, with an EXIF block naming model.
Bytes CodedPhoto(const Coding& row, unsigned seed, const std::string& model) {
  std::mt19937 random(seed);
  std::vector<JSAMPLE> rgb(static_cast<std::size_t>(row.width) * row.height * 3);
  // Each sample lies between 60 and 202 (60 + 119 + 23), so the cast to JSAMPLE never wraps.
  for (int y = 0; y < row.height; ++y)
    for (int x = 0; x < row.width; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<std::size_t>(y) * row.width + x) * 3 + c] =
            static_cast<JSAMPLE>(60 + (x * 3 + y * 2 + c * 40) % 120 + random() % 24);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // With a null buffer the library allocates one itself and updates out and size as it grows;
  // std::free releases it below.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(row.width);
  info.image_height = static_cast<JDIMENSION>(row.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Sets sampling, tables and scans from in_color_space, so the colour space must be known before
  // it and the row's own choices must come after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 88, TRUE);
  info.comp_info[0].h_samp_factor = row.h;
  info.comp_info[0].v_samp_factor = row.v;
  info.optimize_coding = row.optimize;
  info.restart_in_rows = row.restartRows;
  if (row.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = &rgb[static_cast<std::size_t>(info.next_scanline) * row.width * 3];
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const Bytes plain(out, out + size);
  std::free(out);
  return WithExifModel(plain, model);
}

// A file's coefficients as the library reads them, handed the bytes a few
// at a time so that every block takes the decoder's careful path.
struct Coefficients {
  // Set after the last library call that can fail, so a file that broke off with a fatal error
  // leaves it false.
  bool read = false;
  int warnings = 0;
  int mcuWidth = 8, mcuHeight = 8;  // in pixels
  struct Component {
    int h = 1, v = 1;
    std::vector<UINT16> quantization;
    // Without the dummy blocks that fill up the last MCU: at width 197 in 4:2:0 the luminance has
    // 25 blocks a row, though the 13 MCUs code 26.
    int widthInBlocks = 0, heightInBlocks = 0;
    std::vector<JCOEF> blocks;  // row by row, 64 each
  };
  std::vector<Component> components;
};

// What the library's callbacks share while one file is read, reached through client_data. The
// bytes are not owned, and next is the first one not yet handed out.
struct Reader {
  jpeg_error_mgr error{};
  std::jmp_buf failed;
  int warnings = 0;
  jpeg_source_mgr source{};
  const Bytes* bytes = nullptr;
  std::size_t next = 0;
};

Reader& ReaderOf(j_common_ptr info) { return *static_cast<Reader*>(info->client_data); }

// Compares nothing itself: it takes the quantized coefficients straight from the entropy decoder,
// with no inverse DCT and so no rounding. A fatal error jumps back to setjmp and ends the reading;
// a warning is counted and the reading goes on.
Coefficients ReadCoefficients(const Bytes& bytes) {
  Coefficients result;
  Reader reader;
  reader.bytes = &bytes;
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&reader.error);
  // The library requires that error_exit does not return, hence the jump.
  reader.error.error_exit = [](j_common_ptr common) { std::longjmp(ReaderOf(common).failed, 1); };
  reader.error.emit_message = [](j_common_ptr common, int level) {
    // Negative levels are warnings of corrupt data; 0 and above are trace messages and do not
    // count.
    if (level < 0) ++ReaderOf(common).warnings;
  };
  jpeg_create_decompress(&info);
  info.client_data = &reader;
  reader.source.init_source = [](j_decompress_ptr) {};
  reader.source.term_source = [](j_decompress_ptr) {};
  reader.source.resync_to_restart = jpeg_resync_to_restart;
  reader.source.fill_input_buffer = [](j_decompress_ptr d) -> boolean {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    Reader& self = ReaderOf(reinterpret_cast<j_common_ptr>(d));
    // Past the end the decoder gets a warning and a made-up end marker, so a file cut short
    // finishes with warnings > 0 instead of asking for bytes for ever.
    if (self.next >= self.bytes->size()) {
      WARNMS(d, JWRN_JPEG_EOF);
      d->src->next_input_byte = kEnd;
      d->src->bytes_in_buffer = 2;
      return TRUE;
    }
    const std::size_t n = std::min<std::size_t>(64, self.bytes->size() - self.next);
    d->src->next_input_byte = self.bytes->data() + self.next;
    d->src->bytes_in_buffer = n;
    self.next += n;
    return TRUE;
  };
  // A segment to skip can be longer than the 64 bytes in the buffer, so the skip refills as it
  // goes. Each refill gives at least one byte, so the loop ends.
  reader.source.skip_input_data = [](j_decompress_ptr d, long count) {
    while (count > 0) {
      if (d->src->bytes_in_buffer == 0) d->src->fill_input_buffer(d);
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), d->src->bytes_in_buffer);
      d->src->next_input_byte += n;
      d->src->bytes_in_buffer -= n;
      count -= static_cast<long>(n);
    }
  };
  info.src = &reader.source;
  if (setjmp(reader.failed) == 0) {
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    result.mcuWidth = 8 * info.max_h_samp_factor;
    result.mcuHeight = 8 * info.max_v_samp_factor;
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& comp = info.comp_info[c];
      Coefficients::Component component;
      component.h = comp.h_samp_factor;
      component.v = comp.v_samp_factor;
      // The table belongs to info and goes with it, so its 64 values are copied.
      if (comp.quant_table) component.quantization.assign(comp.quant_table->quantval, comp.quant_table->quantval + 64);
      component.widthInBlocks = static_cast<int>(comp.width_in_blocks);
      component.heightInBlocks = static_cast<int>(comp.height_in_blocks);
      for (int r = 0; r < component.heightInBlocks; ++r) {
        // FALSE asks for reading only. The row may be moved out by a later access, so its blocks
        // are copied at once.
        JBLOCKARRAY line = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c],
                                                        static_cast<JDIMENSION>(r), 1, FALSE);
        for (int b = 0; b < component.widthInBlocks; ++b)
          component.blocks.insert(component.blocks.end(), line[0][b], line[0][b] + 64);
      }
      result.components.push_back(std::move(component));
    }
    jpeg_finish_decompress(&info);
    result.read = true;
  }
  result.warnings = reader.warnings;
  jpeg_destroy_decompress(&info);
  return result;
}

// Each test has a temporary folder of its own, and Batch points settings, maps and temporary files
// there, so the user's own are neither read nor changed.
class BatchBlockMode : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_temp.File(name); }
  ProgramRun Batch(std::vector<std::string> args) const {
    args.insert(args.begin(), {LUMISAN_EXECUTABLE, "--batch"});
    return RunProgram(args, m_temp.Path(),
                      {"XDG_CONFIG_HOME=" + Path("cfg"), "LUMISAN_HOME=" + Path("home"), "HOME=" + m_temp.Path(),
                       "XDG_RUNTIME_DIR=" + m_temp.Path(), "TMPDIR=" + m_temp.Path(), "LC_ALL=C.UTF-8"});
  }
  CTempFolder m_temp;
};

// For each coding the dots are registered once, then the same photo is repaired by three methods
// and compared with its source block by block. Tables and sampling must stay as they were for all
// three; where blocks may change is checked for the two replace methods only.
TEST_F(BatchBlockMode, EveryBlockOutsideTheChangedMcusIsTheSourcesAndTheResultReadsWithoutAWarning) {
  const Coding rows[] = {
      {"4:2:0 fitted tables, odd size", 2, 2, true, false, 0, 203, 141},
      {"4:4:4 fitted tables", 1, 1, true, false, 0, 160, 96},
      {"4:2:2 fitted tables, a restart every row", 2, 1, true, false, 1, 171, 99},
      {"4:2:0 standard tables, restarts", 2, 2, false, false, 2, 128, 80},
      {"4:2:0 progressive, odd size", 2, 2, true, true, 0, 197, 133},
      {"4:4:0 progressive, restarts", 1, 2, false, true, 1, 150, 90},
  };
  // Dots and photo seeds come from one fixed sequence, so a failure repeats. A row added in the
  // middle changes the pictures of the rows after it.
  std::mt19937 random(20270101);
  for (const Coding& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(Path("home"));
    fs::create_directories(Path("home"));
    const std::string model = "Block Cam";
    // Dots of every colour at random places, a few of them on the edges.
    std::set<std::pair<int, int>> dots = {{0, 0}, {row.width - 1, row.height - 1}, {row.width - 1, 5}};
    // One dot per 300 pixels: 203 x 141 gives 95. The set drops duplicates, so the loop runs until
    // that many different places are found.
    while (dots.size() < static_cast<std::size_t>(row.width * row.height / 300))
      dots.insert({static_cast<int>(random() % row.width), static_cast<int>(random() % row.height)});
    CDib32 dark;
    dark.Resize(row.width, row.height);
    const std::uint32_t colours[] = {PhotoRgb(255, 255, 255), PhotoRgb(255, 40, 40), PhotoRgb(40, 40, 255)};
    int k = 0;
    // Dots count rows from the top and the bitmap from the bottom: with a height of 141, y = 0 is
    // row 140.
    for (const auto& [x, y] : dots) dark.SetPixel(x, row.height - 1 - y, colours[k++ % 3]);
    ASSERT_TRUE(WriteCameraPhoto(Path("dark.jpg"), dark, model));
    const ProgramRun registered = Batch({"--register-defects", Path("dark.jpg"), "--level", "20"});
    ASSERT_EQ(registered.status, 0) << registered.out << registered.err;

    const Bytes source = CodedPhoto(row, static_cast<unsigned>(random()), model);
    WriteBytes(Path("photo.jpg"), source);
    const Coefficients before = ReadCoefficients(source);
    ASSERT_TRUE(before.read);
    // The source must read without a warning, or a warning in the result would say nothing about
    // the save.
    ASSERT_EQ(before.warnings, 0);
    for (const std::vector<std::string>& method :
         {std::vector<std::string>{"--method", "replace"}, std::vector<std::string>{"--method", "replace", "--interpolate"},
          std::vector<std::string>{"--method", "median"}}) {
      SCOPED_TRACE(::testing::PrintToString(method));
      // Otherwise a run that wrote nothing would be judged by the result of the method before.
      fs::remove_all(Path("out"));
      std::vector<std::string> args = {"--lossless", "-o", Path("out"), Path("photo.jpg")};
      args.insert(args.begin(), method.begin(), method.end());
      const ProgramRun run = Batch(args);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const Coefficients after = ReadCoefficients(ReadBytes(Path("out/photo.jpg")));
      ASSERT_TRUE(after.read);
      EXPECT_EQ(after.warnings, 0);
      ASSERT_EQ(after.components.size(), before.components.size());
      // The median filter works on the whole picture, so a changed block far from every dot is no
      // fault there.
      const bool everyBlock = method[1] == "median";
      if (!everyBlock) {
        EXPECT_NE(run.out.find("blocks re-encoded, all others kept exactly"), std::string::npos) << run.out;
      }
      // A changed block may lie in an MCU within reach of a dot: the
      // footprint, its ring and what the repair reads around it.
      constexpr int kReach = 8;
      long changed = 0, stray = 0;
      for (std::size_t c = 0; c < before.components.size(); ++c) {
        const auto& a = before.components[c];
        const auto& b = after.components[c];
        EXPECT_EQ(b.quantization, a.quantization);
        ASSERT_EQ(std::make_pair(b.h, b.v), std::make_pair(a.h, a.v));
        ASSERT_EQ(b.blocks.size(), a.blocks.size());
        for (int by = 0; by < a.heightInBlocks; ++by)
          for (int bx = 0; bx < a.widthInBlocks; ++bx) {
            // The first of the block's 64 coefficients: block 2, 1 of a component 26 blocks wide
            // starts at (26 + 2) * 64 = 1792.
            const std::size_t at = (static_cast<std::size_t>(by) * a.widthInBlocks + bx) * 64;
            if (std::equal(a.blocks.begin() + at, a.blocks.begin() + at + 64, b.blocks.begin() + at)) continue;
            ++changed;
            // In 4:2:0 luminance block 5, 3 lies in MCU 2, 1, which starts at pixel 32, 16; chroma
            // block 2, 1 lies in the same MCU. With the reach of 8, dots from 24 to 55 across and
            // 8 to 39 down count as near.
            const int mx = bx / a.h, my = by / a.v;
            const int x0 = mx * before.mcuWidth, y0 = my * before.mcuHeight;
            const bool near = std::any_of(dots.begin(), dots.end(), [&](const std::pair<int, int>& d) {
              return d.first >= x0 - kReach && d.first < x0 + before.mcuWidth + kReach && d.second >= y0 - kReach &&
                     d.second < y0 + before.mcuHeight + kReach;
            });
            if (!near && !everyBlock) {
              // Only the first stray block is named, to keep the output short; the total is
              // checked below.
              if (stray++ == 0) ADD_FAILURE() << "component " << c << ", block " << bx << ", " << by << " changed";
            }
          }
      }
      // A result that is a plain copy of the source would pass the stray check, so something must
      // have changed.
      EXPECT_GT(changed, 0);
      EXPECT_EQ(stray, 0);
    }
  }
}

}  // namespace
