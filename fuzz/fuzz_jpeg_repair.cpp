// The block repair (JpegRepair::RepairChangedBlocks, and the re-encode in the
// source's coding) of the input as the source, with the picture as the
// program decodes it and a few pixels changed (where and how many follows
// from the input's bytes). Whatever the bytes: no crash, a refusal leaves
// no output, and a repaired file decodes without one warning of the library
// beyond those the source's own segments draw (read by a plain reader of
// this target's own, not the repair's) with the
// source's size, sampling and quantization, and every block outside the
// MCUs that hold a changed pixel equal to the source's, coefficient by
// coefficient; no more blocks are counted than those MCUs hold.
#include "fuzz_support.h"

#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_repair.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <set>
#include <utility>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The pictures the repair is run on stay small: each execution decodes the
// source twice and the result once.
constexpr long long kRepairedPixels = 1 << 18;

struct PlainError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Every block of a file, as the library reads it with its usual source.
struct Coefficients {
  bool read = false;
  long headerWarnings = 0;  // about the markers before the first scan (an unknown JFIF version, say)
  long warnings = 0;        // while the scans were read
  int width = 0, height = 0, maxH = 1, maxV = 1;
  std::vector<std::pair<int, int>> sampling;
  std::vector<std::vector<UINT16>> tables;
  std::vector<long> widthInBlocks, heightInBlocks;
  std::vector<std::vector<JCOEF>> blocks;  // [component] row-major, DCTSIZE2 each
};

// A plain C-style reader: nothing with a destructor lives across its setjmp.
void ReadPlain(const Bytes& file, Coefficients& out) {
  jpeg_decompress_struct info{};
  PlainError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<PlainError*>(common->err)->jump, 1); };
  error.manager.emit_message = [](j_common_ptr common, int level) {
    if (level < 0) ++common->err->num_warnings;
  };
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    out.read = false;
    return;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  out.headerWarnings = info.err->num_warnings;
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  out.width = int(info.image_width);
  out.height = int(info.image_height);
  out.maxH = info.max_h_samp_factor;
  out.maxV = info.max_v_samp_factor;
  out.sampling.resize(std::size_t(info.num_components));
  out.tables.resize(std::size_t(info.num_components));
  out.widthInBlocks.resize(std::size_t(info.num_components));
  out.heightInBlocks.resize(std::size_t(info.num_components));
  out.blocks.resize(std::size_t(info.num_components));
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    out.sampling[std::size_t(c)] = {comp.h_samp_factor, comp.v_samp_factor};
    if (comp.quant_table)
      out.tables[std::size_t(c)].assign(comp.quant_table->quantval, comp.quant_table->quantval + DCTSIZE2);
    out.widthInBlocks[std::size_t(c)] = long(comp.width_in_blocks);
    out.heightInBlocks[std::size_t(c)] = long(comp.height_in_blocks);
    out.blocks[std::size_t(c)].resize(std::size_t(comp.width_in_blocks) * comp.height_in_blocks * DCTSIZE2);
    for (JDIMENSION by = 0; by < comp.height_in_blocks; ++by) {
      JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], by, 1, FALSE);
      std::copy_n(&row[0][0][0], std::size_t(comp.width_in_blocks) * DCTSIZE2,
                  &out.blocks[std::size_t(c)][std::size_t(by) * comp.width_in_blocks * DCTSIZE2]);
    }
  }
  jpeg_finish_decompress(&info);
  out.warnings = info.err->num_warnings - out.headerWarnings;
  out.read = true;
  jpeg_destroy_decompress(&info);
}

// A small generator seeded from the input, so that the fuzzer steers the
// changes by changing the bytes.
std::uint64_t Mix(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("source.jpg");
  static const JpegFile::CDecodeLimitsScope limits(fuzz::FuzzDecodeLimits());
  fuzz::WriteFile(path, data, size);
  if (fuzz::ClaimedPixels(path) > kRepairedPixels) return 0;
  const Bytes source(data, data + size);

  CDibProcessor processor;
  CDib32 original;
  FUZZ_CHECK(processor.Load(original, path.c_str()));
  CDib32 processed = original;
  std::uint64_t state = size;
  for (std::size_t i = 0; i < size; i += 61) state = state * 31 + data[i];
  std::set<std::pair<int, int>> changedMcus;  // filled once the sampling is known
  std::vector<std::pair<int, int>> changed;
  if (original.PixelCount() > 0) {
    const int count = 1 + int(Mix(state) % 6);
    for (int i = 0; i < count; ++i) {
      const int x = int(Mix(state) % unsigned(original.GetWidth())), y = int(Mix(state) % unsigned(original.GetHeight()));
      processed.SetPixel(x, original.GetHeight() - 1 - y, std::uint32_t(Mix(state)) & 0xFFFFFF);
      changed.emplace_back(x, y);
    }
  }

  Bytes output{1};
  const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(source, original, processed, output);
  FUZZ_CHECK(result.ok() != output.empty());
  // Decoding the original again as it compares, the repair writes the same
  // file or refuses as well.
  Bytes streamed{1};
  const JpegRepair::Result again = JpegRepair::RepairChangedBlocks(source, processed, streamed);
  FUZZ_CHECK(again.ok() == result.ok() && streamed == output);
  if (result.ok()) {
    Coefficients before, after;
    ReadPlain(source, before);
    ReadPlain(output, after);
    FUZZ_CHECK(before.read && after.read);
    // The segments are the source's, with whatever the library says of them.
    FUZZ_CHECK(after.warnings == 0 && after.headerWarnings <= before.headerWarnings);
    FUZZ_CHECK(after.width == before.width && after.height == before.height);
    FUZZ_CHECK(after.sampling == before.sampling && after.tables == before.tables);
    // With one component the MCU is one block of 8 x 8 pixels; with several,
    // h x v blocks of each component over 8 Hmax x 8 Vmax pixels.
    const bool single = before.blocks.size() == 1;
    for (auto [x, y] : changed)
      changedMcus.insert(single ? std::pair{x / 8, y / 8} : std::pair{x / (8 * before.maxH), y / (8 * before.maxV)});
    long inChangedMcus = 0;
    for (std::size_t c = 0; c < before.blocks.size(); ++c) {
      const auto [h, v] = before.sampling[c];
      for (long by = 0; by < before.heightInBlocks[c]; ++by)
        for (long bx = 0; bx < before.widthInBlocks[c]; ++bx) {
          const std::size_t at = std::size_t(by * before.widthInBlocks[c] + bx) * DCTSIZE2;
          const bool same = std::equal(&before.blocks[c][at], &before.blocks[c][at] + DCTSIZE2, &after.blocks[c][at]);
          const int mcuX = single ? int(bx) : int(bx / h), mcuY = single ? int(by) : int(by / v);
          if (changedMcus.count({mcuX, mcuY})) {
            ++inChangedMcus;
            continue;
          }
          FUZZ_CHECK(same);
        }
    }
    FUZZ_CHECK(result.blocksReencoded <= inChangedMcus);
  }

  Bytes reencoded{1};
  const JpegRepair::Result whole = JpegRepair::ReencodeLikeSource(source, processed, reencoded);
  FUZZ_CHECK(whole.ok() != reencoded.empty());
  if (whole.ok()) {
    Coefficients after;
    ReadPlain(reencoded, after);
    FUZZ_CHECK(after.read && after.warnings == 0);
    FUZZ_CHECK(after.width == processed.GetWidth() && after.height == processed.GetHeight());
  }
  return 0;
}
