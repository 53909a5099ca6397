// Saving in the original's own coding: the library's input and output of
// the block repair and of the re-encode with the original's tables. The
// arithmetic on the blocks is in jpeg_repair_blocks.cpp.
#include "image/jpeg_repair.h"

#include "image/dib32.h"
#include "image/jpeg_codec_p.h"
#include "image/jpeg_readback_p.h"
#include "image/jpeg_repair_blocks_p.h"
#include "image/picture_decode_p.h"

#include "core/parallel.h"

#include <jerror.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

namespace JpegRepair {

namespace {

using namespace jpeg_internal;
using ByteVector = std::vector<std::uint8_t>;

constexpr UINT16 kLargestEncoderStep = 0xFFFF / 8;

// A libjpeg source over bytes in memory that hands them out a few at a
// time. libjpeg-turbo decodes an MCU on its fast path only while its buffer
// holds 512 bytes per block of the MCU, and that path takes a bit pattern
// that is no Huffman code for a zero without a word; in small helpings
// every MCU takes the careful path, which warns. Its end is an end marker,
// with the library's premature-end warning, as for jpeg_mem_src.
struct CarefulSource {
  static constexpr std::size_t kHelping = 256;
  jpeg_source_mgr manager;  // first member: the library's pointer is ours
  const JOCTET* data = nullptr;
  std::size_t size = 0, next = 0;

  static CarefulSource& Of(j_decompress_ptr info) { return *reinterpret_cast<CarefulSource*>(info->src); }
  static boolean Fill(j_decompress_ptr info) {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    CarefulSource& self = Of(info);
    if (self.next >= self.size) {
      WARNMS(info, JWRN_JPEG_EOF);
      self.manager.next_input_byte = kEnd;
      self.manager.bytes_in_buffer = 2;
      return TRUE;
    }
    const std::size_t n = std::min(kHelping, self.size - self.next);
    self.manager.next_input_byte = self.data + self.next;
    self.manager.bytes_in_buffer = n;
    self.next += n;
    return TRUE;
  }
  static void Skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    CarefulSource& self = Of(info);
    std::size_t n = std::size_t(count);
    if (n <= self.manager.bytes_in_buffer) {
      self.manager.next_input_byte += n;
      self.manager.bytes_in_buffer -= n;
      return;
    }
    n -= self.manager.bytes_in_buffer;
    self.next = n < self.size - self.next ? self.next + n : self.size;
    self.manager.bytes_in_buffer = 0;
  }
  static void Nothing(j_decompress_ptr) {}

  void Start(const ByteVector& bytes) {
    manager = {};
    manager.init_source = &Nothing;
    manager.fill_input_buffer = &Fill;
    manager.skip_input_data = &Skip;
    manager.resync_to_restart = &jpeg_resync_to_restart;
    manager.term_source = &Nothing;
    data = bytes.data();
    size = bytes.size();
    next = 0;
  }
};

// What the repair watches while the library reads, beside the codec
// layer's own trap (found through the library object's client_data). While
// the scans are read, every warning means that the coefficients read are not
// the file's (the library goes on with zeros or a guess, which a repair
// would then write as fact): all count as damage. Before the first scan a
// warning concerns only markers (stray bytes between segments, an unknown
// JFIF version), except a premature end.
struct ScanWatch {
  void (*layerEmit)(j_common_ptr, int) = nullptr;
  bool readingScans = false;
  bool damaged = false;
  char message[JMSG_LENGTH_MAX] = "";
  std::uint32_t scannedComponents = 0;  // bit c: component c appeared in a scan

  static ScanWatch& Of(j_common_ptr common) { return *static_cast<ScanWatch*>(common->client_data); }
  static void Emit(j_common_ptr common, int level) {
    ScanWatch& self = Of(common);
    self.layerEmit(common, level);
    if (level >= 0 || self.damaged) return;  // a trace; or the first warning already says why
    if (!self.readingScans && common->err->msg_code != JWRN_JPEG_EOF) return;
    self.damaged = true;
    (*common->err->format_message)(common, self.message);
  }
  // Called for every row of blocks read: which components the scans carry,
  // so that a component no scan filled (left at zero by the library) is not
  // taken for picture.
  static void Monitor(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    ScanWatch& self = Of(common);
    for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
      if (info->cur_comp_info[i]) self.scannedComponents |= 1u << (info->cur_comp_info[i]->component_index & 31);
  }
};

// A decompressor of the codec layer reading bytes in memory carefully, with
// the watch above.
struct CarefulReader {
  Decompressor d;
  CarefulSource source;
  jpeg_progress_mgr progress{};
  ScanWatch watch;

  CarefulReader() {
    watch.layerEmit = d.trap.manager.emit_message;
    d.trap.manager.emit_message = &ScanWatch::Emit;
    d.info.client_data = &watch;
    progress.progress_monitor = &ScanWatch::Monitor;
    d.info.progress = &progress;
  }
  CarefulReader(const CarefulReader&) = delete;
  CarefulReader& operator=(const CarefulReader&) = delete;

  bool ReadHeader(const ByteVector& bytes, bool keepMarkers) {
    source.Start(bytes);
    return d.ReadHeader(source.manager,
                        keepMarkers ? Decompressor::Markers::AppAndComments : Decompressor::Markers::None);
  }
  // False for a library error or any damage warning.
  bool ReadCoefficients(jvirt_barray_ptr*& coefficients) {
    watch.readingScans = true;
    return d.Run([&] { coefficients = jpeg_read_coefficients(&d.info); }) && coefficients && !watch.damaged;
  }
  const char* Message() const { return d.Failed() || !watch.damaged ? d.Message() : watch.message; }
  // After the coefficients: the bytes up to the end of the picture's end
  // marker (what follows is appended data the library never reads).
  std::size_t BytesRead() const { return source.next - source.manager.bytes_in_buffer; }
};

Result Refuse(Refusal refusal, std::string reason) {
  Result result;
  result.refusal = refusal;
  result.reason = std::move(reason);
  return result;
}

bool StartsAsJpeg(const ByteVector& bytes) { return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

Result ReadFailure(const CarefulReader& r) {
  const int code = r.d.ErrorCode();
  if (code == JERR_SOF_UNSUPPORTED || code == JERR_BAD_PRECISION)
    return Refuse(Refusal::UnsupportedCoding, r.Message());
  return Refuse(Refusal::DamagedSource, r.Message());
}

// A quantization table a component names: null for a number outside the
// four slots (the library checks it only when the scan starts) or a slot
// not defined yet.
const JQUANT_TBL* HeaderTable(const jpeg_decompress_struct& info, const jpeg_component_info& comp) {
  if (comp.quant_tbl_no < 0 || comp.quant_tbl_no >= NUM_QUANT_TBLS) return nullptr;
  return info.quant_tbl_ptrs[comp.quant_tbl_no];
}

// A step of 0 would divide by zero in the repair and in the encoder.
bool HasZeroStep(const JQUANT_TBL& table) {
  return std::any_of(std::begin(table.quantval), std::end(table.quantval), [](UINT16 q) { return q == 0; });
}

// What the header says against what the picture is and what the block
// arithmetic handles; a header that no encoder writes (a quantization step
// of 0, a table number beyond the four slots) is refused as damaged.
Result CheckCoding(const jpeg_decompress_struct& info, const CDib32& picture) {
  if (int(info.image_width) != picture.GetWidth() || int(info.image_height) != picture.GetHeight())
    return Refuse(Refusal::OtherSize, "the picture is not the size of the source");
  if (info.arith_code) return Refuse(Refusal::ArithmeticCoding, "arithmetic-coded source");
  if (info.data_precision != 8) return Refuse(Refusal::UnsupportedCoding, "not 8-bit samples");
  const bool ycc = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
  if (!ycc && !grey) return Refuse(Refusal::UnsupportedColour, "neither YCbCr nor greyscale");
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    if (comp.h_samp_factor < 1 || comp.h_samp_factor > MAX_SAMP_FACTOR || comp.v_samp_factor < 1 ||
        comp.v_samp_factor > MAX_SAMP_FACTOR)
      return Refuse(Refusal::UnsupportedColour, "a sampling factor out of range");
    if (info.max_h_samp_factor % comp.h_samp_factor != 0 || info.max_v_samp_factor % comp.v_samp_factor != 0)
      return Refuse(Refusal::UnsupportedColour, "sampling factors that do not divide the largest");
    if (comp.quant_tbl_no < 0 || comp.quant_tbl_no >= NUM_QUANT_TBLS)
      return Refuse(Refusal::DamagedSource, "quantization table number " + std::to_string(comp.quant_tbl_no));
    if (const JQUANT_TBL* table = HeaderTable(info, comp); table && HasZeroStep(*table))
      return Refuse(Refusal::DamagedSource, "a quantization step of 0");
  }
  return {};
}

// ---------------------------------------------------------------------------
// The coefficients in memory.

// The library reads a whole-image coefficient array into memory at once (it
// has no backing store: an array that does not fit fails the read), so the
// rows stay where they are until the reader is destroyed, and the work on
// them needs no recovery frame. The rows are fetched after checking that
// the arrays are those the header describes and that a scan filled every
// component.
Result FetchRows(CarefulReader& r, jvirt_barray_ptr* arrays, BlockRows& out) {
  const jpeg_decompress_struct& info = r.d.info;
  if (!arrays) return Refuse(Refusal::DamagedSource, "no coefficients");
  out.rows.resize(std::size_t(info.num_components));
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    const long expectedWidth =
        long((std::uint64_t(info.image_width) * comp.h_samp_factor + 8 * info.max_h_samp_factor - 1) /
             (8 * std::uint64_t(info.max_h_samp_factor)));
    const long expectedHeight =
        long((std::uint64_t(info.image_height) * comp.v_samp_factor + 8 * info.max_v_samp_factor - 1) /
             (8 * std::uint64_t(info.max_v_samp_factor)));
    if (!arrays[c] || long(comp.width_in_blocks) != expectedWidth || long(comp.height_in_blocks) != expectedHeight)
      return Refuse(Refusal::DamagedSource, "coefficient arrays that do not match the header");
    if (!(r.watch.scannedComponents & (1u << c)))
      return Refuse(Refusal::DamagedSource, "a component that no scan holds");
    const JQUANT_TBL* table = comp.quant_table;
    if (!table || HasZeroStep(*table)) return Refuse(Refusal::DamagedSource, "a quantization step of 0");
    out.width.push_back(expectedWidth);
    out.height.push_back(expectedHeight);
    out.rows[std::size_t(c)].resize(std::size_t(expectedHeight));
  }
  // The vectors are sized: nothing is allocated under the trap.
  const bool fetched = r.d.Run([&] {
    for (int c = 0; c < info.num_components; ++c) {
      std::vector<JBLOCKROW>& component = out.rows[std::size_t(c)];
      for (JDIMENSION by = 0; by < JDIMENSION(component.size()); ++by)
        component[by] = (*r.d.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&r.d.info), arrays[c],
                                                            by, 1, TRUE)[0];
    }
  });
  if (!fetched) return ReadFailure(r);
  return {};
}

ComponentGrid GridOf(const jpeg_decompress_struct& info, int c) {
  const jpeg_component_info& comp = info.comp_info[c];
  return {info.num_components == 1 ? 0 : c, info.max_h_samp_factor / comp.h_samp_factor,
          info.max_v_samp_factor / comp.v_samp_factor};
}

// The components with the tables of the header (empty when one is still
// missing there: the changes are then worked out after the read), or with
// the ones the blocks' first scans latched.
std::vector<ComponentLayout> Layouts(const jpeg_decompress_struct& info, bool latched) {
  std::vector<ComponentLayout> layouts;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    const JQUANT_TBL* table = latched ? comp.quant_table : HeaderTable(info, comp);
    if (!table) return {};
    layouts.push_back({GridOf(info, c), long(comp.width_in_blocks), *table});
  }
  return layouts;
}

long TotalBlocks(const jpeg_decompress_struct& info) {
  long total = 0;
  for (int c = 0; c < info.num_components; ++c)
    total += long(info.comp_info[c].width_in_blocks) * long(info.comp_info[c].height_in_blocks);
  return total;
}

// ---------------------------------------------------------------------------
// Whether the source's Huffman tables can code the new blocks.

// The tables the source's scan was coded with, as the header left them
// before that scan: usable only for a sequential file whose one scan holds
// every component (a file of several scans may code each with other
// tables, or redefine a table between them).
struct SourceHuffman {
  bool usable = false;
  JHUFF_TBL dc[NUM_HUFF_TBLS], ac[NUM_HUFF_TBLS];
  int dcTable[MAX_COMPONENTS], acTable[MAX_COMPONENTS];  // by component index
};

SourceHuffman HuffmanOfScan(const jpeg_decompress_struct& info) {
  SourceHuffman tables{};
  if (info.progressive_mode || info.comps_in_scan != info.num_components) return tables;
  for (int i = 0; i < info.comps_in_scan; ++i) {
    const jpeg_component_info* comp = info.cur_comp_info[i];
    if (!comp || comp->component_index < 0 || comp->component_index >= MAX_COMPONENTS) return tables;
    if (comp->dc_tbl_no < 0 || comp->dc_tbl_no >= NUM_HUFF_TBLS || comp->ac_tbl_no < 0 ||
        comp->ac_tbl_no >= NUM_HUFF_TBLS)
      return tables;
    const JHUFF_TBL* dc = info.dc_huff_tbl_ptrs[comp->dc_tbl_no];
    const JHUFF_TBL* ac = info.ac_huff_tbl_ptrs[comp->ac_tbl_no];
    if (!dc || !ac) return tables;
    tables.dc[comp->dc_tbl_no] = *dc;
    tables.ac[comp->ac_tbl_no] = *ac;
    tables.dcTable[comp->component_index] = comp->dc_tbl_no;
    tables.acTable[comp->component_index] = comp->ac_tbl_no;
  }
  tables.usable = true;
  return tables;
}

// The symbols a table has a code for.
struct CodedSymbols {
  std::array<bool, 256> has{};
  explicit CodedSymbols(const JHUFF_TBL& table) {
    int count = 0;
    for (int length = 1; length <= 16; ++length) count += table.bits[length];
    for (int i = 0; i < std::min(count, 256); ++i) has[table.huffval[i]] = true;
  }
};

int Magnitude(int value) { return std::bit_width(unsigned(std::abs(value))); }

// Zigzag position -> natural index.
constexpr int kZigzag[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Whether every AC symbol of a block has a code.
bool AcCodable(const JCOEF* block, const CodedSymbols& symbols) {
  int run = 0;
  for (int k = 1; k < DCTSIZE2; ++k) {
    const int value = block[kZigzag[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16)
      if (!symbols.has[0xF0]) return false;
    const int bits = Magnitude(value);
    if (bits > 10 || !symbols.has[std::size_t(run << 4 | bits)]) return false;
    run = 0;
  }
  return run == 0 || symbols.has[0x00];
}

// Walks the blocks in the order the writer codes them (one scan, MCU by
// MCU, components in index order, restart intervals as the source's) and
// checks the DC difference of every block: a changed block changes its
// successor's difference too. The writer fills the blocks an edge MCU has
// beyond a component with zeros and the previous DC (difference 0, end of
// block). AC symbols are checked for the changed blocks: every other block
// was coded with these tables already.
bool SourceTablesSuffice(const jpeg_decompress_struct& info, const BlockRows& rows, const SourceHuffman& tables,
                         const std::vector<std::vector<long>>& changed) {
  if (!tables.usable) return false;
  const int n = info.num_components;
  std::vector<CodedSymbols> dc, ac;
  for (int c = 0; c < n; ++c) {
    dc.emplace_back(tables.dc[tables.dcTable[c]]);
    ac.emplace_back(tables.ac[tables.acTable[c]]);
  }
  for (int c = 0; c < n; ++c)
    for (long block : changed[std::size_t(c)])
      if (!AcCodable(rows.Block(c, block), ac[std::size_t(c)])) return false;
  // Tables that code every DC difference and the end of block (the standard
  // ones, say) need no walk.
  bool complete = true;
  for (int c = 0; c < n; ++c)
    for (int bits = 0; bits <= 11; ++bits) complete = complete && dc[std::size_t(c)].has[std::size_t(bits)];
  for (int c = 0; c < n; ++c) complete = complete && ac[std::size_t(c)].has[0x00];
  if (complete) return true;

  // A single component is coded block by block; several, MCU by MCU.
  const bool single = n == 1;
  const long mcuColumns = single ? rows.width[0]
                                 : long((info.image_width + 8 * info.max_h_samp_factor - 1) /
                                        (8 * info.max_h_samp_factor));
  const long mcuRows = single ? rows.height[0]
                              : long((info.image_height + 8 * info.max_v_samp_factor - 1) /
                                     (8 * info.max_v_samp_factor));
  const long restart = long(info.restart_interval);
  int predictor[MAX_COMPONENTS] = {};
  bool padded = false;
  long mcu = 0;
  for (long my = 0; my < mcuRows; ++my)
    for (long mx = 0; mx < mcuColumns; ++mx, ++mcu) {
      if (restart > 0 && mcu % restart == 0) std::fill(std::begin(predictor), std::end(predictor), 0);
      for (int c = 0; c < n; ++c) {
        const int h = single ? 1 : info.comp_info[c].h_samp_factor, v = single ? 1 : info.comp_info[c].v_samp_factor;
        for (int yi = 0; yi < v; ++yi)
          for (int xi = 0; xi < h; ++xi) {
            const long bx = mx * h + xi, by = my * v + yi;
            if (bx >= rows.width[std::size_t(c)] || by >= rows.height[std::size_t(c)]) {
              padded = true;
              if (!dc[std::size_t(c)].has[0]) return false;
              continue;
            }
            const int value = rows.rows[std::size_t(c)][std::size_t(by)][bx][0];
            const int bits = Magnitude(value - predictor[c]);
            predictor[c] = value;
            if (bits > 11 || !dc[std::size_t(c)].has[std::size_t(bits)]) return false;
          }
      }
    }
  if (padded)
    for (int c = 0; c < n; ++c)
      if (!ac[std::size_t(c)].has[0x00]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Writing.

void UseSourceHuffmanTables(const SourceHuffman& tables, int components, j_compress_ptr to) {
  const auto copy = [to](JHUFF_TBL*& target, const JHUFF_TBL& table) {
    if (!target) target = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(to));
    std::memcpy(target->bits, table.bits, sizeof target->bits);
    std::memcpy(target->huffval, table.huffval, sizeof target->huffval);
    target->sent_table = FALSE;
  };
  for (int c = 0; c < components; ++c) {
    copy(to->dc_huff_tbl_ptrs[tables.dcTable[c]], tables.dc[tables.dcTable[c]]);
    copy(to->ac_huff_tbl_ptrs[tables.acTable[c]], tables.ac[tables.acTable[c]]);
    to->comp_info[c].dc_tbl_no = tables.dcTable[c];
    to->comp_info[c].ac_tbl_no = tables.acTable[c];
  }
}

// The coefficients into a new file with the source's markers: with the
// source's Huffman tables when tables is given, else with tables fitted to
// them (a progressive source gets a progressive file, whose tables are
// always fitted).
bool WriteCoefficients(Compressor& w, CarefulReader& r, jvirt_barray_ptr* coefficients, const SourceHuffman* tables,
                       MemoryDestination& destination, jpeg_progress_mgr* progress = nullptr) {
  jpeg_decompress_struct& from = r.d.info;
  return w.Run([&] {
    destination.Attach(w.info);
    w.info.progress = progress;
    jpeg_copy_critical_parameters(&from, &w.info);
    // The source's own JFIF and Adobe segments travel with its other markers.
    w.info.write_JFIF_header = FALSE;
    w.info.write_Adobe_marker = FALSE;
    w.info.restart_interval = from.restart_interval;
    if (from.progressive_mode)
      jpeg_simple_progression(&w.info);
    else if (tables)
      UseSourceHuffmanTables(*tables, from.num_components, &w.info);
    else
      w.info.optimize_coding = TRUE;
    jpeg_write_coefficients(&w.info, coefficients);
    for (jpeg_saved_marker_ptr m = from.marker_list; m; m = m->next)
      jpeg_write_marker(&w.info, m->marker, m->data, m->data_length);
    jpeg_finish_compress(&w.info);
  });
}

// Hands the bytes the library has written so far to the reader of them,
// before every row of MCUs it codes (the bytes behind the library's output
// pointer are final). Nothing may throw into the library: a piece that
// cannot be had fails the check instead.
struct FeedingProgress {
  jpeg_progress_mgr manager{};  // first member: the library's pointer is ours
  ByteFeed* feed;
  const ByteVector* bytes;
  std::size_t handed = 0;
  bool lost = false;

  FeedingProgress(ByteFeed& to, const ByteVector& from) : feed(&to), bytes(&from) {
    manager.progress_monitor = [](j_common_ptr common) {
      auto& self = *reinterpret_cast<FeedingProgress*>(common->progress);
      const auto* info = reinterpret_cast<j_compress_ptr>(common);
      if (info->dest) self.HandUpTo(std::size_t(info->dest->next_output_byte - self.bytes->data()));
    };
  }
  void HandUpTo(std::size_t end) noexcept {
    if (end <= handed || end > bytes->size()) return;
    try {
      feed->Append(bytes->data() + handed, end - handed);
    } catch (...) {
      lost = true;
    }
    handed = end;
  }
};

// Reads the written file back, entropy decoding only, and compares every
// block of every component with what was meant to be written, and the
// frame with the source's: the last check before the file replaces
// anything, whatever went wrong before it.
Result ReadBack(const ByteVector& written, const jpeg_decompress_struct& meant, const BlockRows& meantRows) {
  const Result differs = Refuse(Refusal::WriteFailed, "the written file does not read back as meant");
  CarefulReader reader;
  jvirt_barray_ptr* coefficients = nullptr;
  if (!reader.ReadHeader(written, /*keepMarkers=*/false) || !reader.ReadCoefficients(coefficients)) return differs;
  const jpeg_decompress_struct& info = reader.d.info;
  if (info.image_width != meant.image_width || info.image_height != meant.image_height ||
      info.num_components != meant.num_components || info.jpeg_color_space != meant.jpeg_color_space)
    return differs;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info &got = info.comp_info[c], &want = meant.comp_info[c];
    if (got.h_samp_factor != want.h_samp_factor || got.v_samp_factor != want.v_samp_factor || !got.quant_table ||
        std::memcmp(got.quant_table->quantval, want.quant_table->quantval, sizeof got.quant_table->quantval) != 0)
      return differs;
  }
  BlockRows rows;
  if (!FetchRows(reader, coefficients, rows).ok()) return differs;
  for (int c = 0; c < info.num_components; ++c)
    for (long by = 0; by < rows.height[std::size_t(c)]; ++by)
      if (std::memcmp(rows.rows[std::size_t(c)][std::size_t(by)], meantRows.rows[std::size_t(c)][std::size_t(by)],
                      std::size_t(rows.width[std::size_t(c)]) * sizeof(JBLOCK)) != 0)
        return differs;
  return {};
}

// On a helper thread when there is one to spare, else (or when no thread can
// be had) when its result is asked for.
template <typename Work>
auto StartAside(Work work) {
  if (WorkerThreads() > 1) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, work);
}

// The source's tables, sampling and density for an encode from pixels.
void UseSourceCoding(const jpeg_decompress_struct& from, j_compress_ptr to) {
  jpeg_set_colorspace(to, from.jpeg_color_space);
  for (int i = 0; i < NUM_QUANT_TBLS; ++i) {
    if (!from.quant_tbl_ptrs[i]) continue;
    if (!to->quant_tbl_ptrs[i]) to->quant_tbl_ptrs[i] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(to));
    std::memcpy(to->quant_tbl_ptrs[i]->quantval, from.quant_tbl_ptrs[i]->quantval,
                sizeof to->quant_tbl_ptrs[i]->quantval);
    to->quant_tbl_ptrs[i]->sent_table = FALSE;
  }
  for (int c = 0; c < from.num_components; ++c) {
    to->comp_info[c].h_samp_factor = from.comp_info[c].h_samp_factor;
    to->comp_info[c].v_samp_factor = from.comp_info[c].v_samp_factor;
    to->comp_info[c].quant_tbl_no = from.comp_info[c].quant_tbl_no;
  }
  to->restart_interval = from.restart_interval;
  // A JFIF header only where the source had one: nothing is invented.
  to->write_JFIF_header = from.saw_JFIF_marker;
  if (from.saw_JFIF_marker) {
    to->density_unit = from.density_unit;
    to->X_density = from.X_density;
    to->Y_density = from.Y_density;
  }
  // The standard Huffman tables fit every picture in one pass; a
  // progressive file has its tables fitted by the library.
  if (from.progressive_mode) jpeg_simple_progression(to);
}

bool Reencode(Compressor& w, const jpeg_decompress_struct& from, const CDib32& picture,
              MemoryDestination& destination) {
  const PictureSource rows(picture);
  return w.Run([&] {
    destination.Attach(w.info);
    w.info.image_width = JDIMENSION(picture.GetWidth());
    w.info.image_height = JDIMENSION(picture.GetHeight());
    w.info.input_components = 4;
    w.info.in_color_space = rows.InputSpace();
    jpeg_set_defaults(&w.info);
    UseSourceCoding(from, &w.info);
    jpeg_start_compress(&w.info, TRUE);
  }) && WriteRows(w, rows, 0, picture.GetHeight(), RowProgress::Encode) &&
         w.Run([&] { jpeg_finish_compress(&w.info); });
}


// Decodes the original a few rows at a time, as the load decodes it
// (the same library call and output), and compares each row with the
// processed picture's as it comes: the original is never held whole.
class ComparingSink : public DecodeSink {
 public:
  explicit ComparingSink(const CDib32& processed) : m_processed(processed) {}
  J_COLOR_SPACE OutputSpace() const override { return JCS_EXT_BGRX; }
  bool Begin(int width, int height) override {
    if (width != m_processed.GetWidth() || height != m_processed.GetHeight()) return false;
    tiles.emplace(width, height);
    m_staging.assign(std::size_t(width) * kRows, 0);
    return true;
  }
  JSAMPLE* RowBuffer(int row) override { return reinterpret_cast<JSAMPLE*>(Staged(row)); }
  void RowDone(int row) override {
    // The picture's fourth bytes are clear, as the load leaves them.
    std::uint32_t* staged = Staged(row);
    const int width = m_processed.GetWidth();
    for (int x = 0; x < width; ++x) staged[x] &= 0x00FFFFFFu;
    tiles->AddRow(row, staged, m_processed.Row(m_processed.GetHeight() - 1 - row));
  }
  void Abort() override { tiles.reset(); }
  bool Silent() const override { return true; }

  std::optional<ChangedTiles> tiles;

 private:
  // More rows than the row loop asks for at a time.
  static constexpr int kRows = 16;
  std::uint32_t* Staged(int row) {
    return m_staging.data() + std::size_t(row % kRows) * std::size_t(m_processed.GetWidth());
  }

  const CDib32& m_processed;
  std::vector<std::uint32_t> m_staging;
};

// The block repair, with the original either at hand (original) or decoded
// from source as it is compared (the survey, null when it does not decode).
// Without an original, a picture whose changed pixels are too many to list
// needs one after all: *needsOriginal says so and nothing is written.
template <typename Survey>
Result RepairFrom(const ByteVector& source, const CDib32* original, const CDib32& processed, ByteVector& output,
                  Survey surveyOf, bool* needsOriginal) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  if (original && (original->GetWidth() != processed.GetWidth() || original->GetHeight() != processed.GetHeight()))
    return Refuse(Refusal::OtherSize, "the picture is not the size of the source");
  CarefulReader reader;
  if (!reader.ReadHeader(source, /*keepMarkers=*/true)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.d.info, processed); !checked.ok()) return checked;
  const SourceHuffman sourceTables = HuffmanOfScan(reader.d.info);

  // The comparison and the blocks' changes need no coefficient: they are
  // worked out while the library decodes them.
  const std::vector<ComponentLayout> headerLayouts = Layouts(reader.d.info, /*latched=*/false);
  std::future<std::unique_ptr<ChangeSurvey>> surveying =
      StartAside([&] { return surveyOf(headerLayouts); });
  jvirt_barray_ptr* coefficients = nullptr;
  const bool read = reader.ReadCoefficients(coefficients);
  const std::unique_ptr<ChangeSurvey> survey = surveying.get();
  if (!survey) return Refuse(Refusal::DamagedSource, "the source does not decode");
  if (!read) return ReadFailure(reader);
  if (!original && !survey->tiles.Listed()) {
    *needsOriginal = true;
    return Refuse(Refusal::NoOriginalPixels, "too many changed pixels to repair without the original");
  }
  BlockRows rows;
  if (Result fetched = FetchRows(reader, coefficients, rows); !fetched.ok()) return fetched;
  const std::vector<std::vector<long>> changed =
      RepairBlocks(Layouts(reader.d.info, /*latched=*/true), rows, original, processed, *survey);

  Result result;
  for (const std::vector<long>& blocks : changed) result.blocksReencoded += long(blocks.size());
  result.blocksTotal = TotalBlocks(reader.d.info);
  // The source's tables may lack a code a new block needs (an optimised
  // table has codes only for what its own picture used); then the tables
  // are fitted, at the cost of a second pass over the coefficients. So they
  // are too when the source's tables would make the picture grow by more
  // than a hundredth (dense changes, say), if that makes it smaller.
  const bool keepTables = SourceTablesSuffice(reader.d.info, rows, sourceTables, changed);
  const jpeg_decompress_struct& info = reader.d.info;
  MeantFile meant;
  meant.width = int(info.image_width);
  meant.height = int(info.image_height);
  meant.restartInterval = info.restart_interval;
  meant.rows = &rows;
  for (int c = 0; c < info.num_components; ++c) {
    MeantFile::Component component{info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor, {}};
    std::copy(std::begin(info.comp_info[c].quant_table->quantval), std::end(info.comp_info[c].quant_table->quantval),
              component.steps);
    meant.components.push_back(component);
  }
  // Written and read back at once: a reader of the repair's own follows the
  // library's output on a helper thread (after the write without one). A
  // progressive file is read back by the library once written.
  const auto writeAndCheck = [&](bool fitted, ByteVector& into) {
    Compressor writer;
    MemoryDestination destination(into, source.size() + 65536);
    if (info.progressive_mode) {
      if (!WriteCoefficients(writer, reader, coefficients, nullptr, destination)) {
        into.clear();
        return Refuse(Refusal::WriteFailed, writer.Message());
      }
      return ReadBack(into, info, rows);
    }
    ByteFeed feed;
    FeedingProgress feeding(feed, into);
    std::future<std::string> reading = StartAside([&] {
      std::string why;
      try {
        if (!ReadsBackAsMeant(feed, meant, &why)) return why;
      } catch (...) {
        return std::string("no memory for the read-back");
      }
      return std::string();
    });
    const bool written =
        WriteCoefficients(writer, reader, coefficients, fitted ? nullptr : &sourceTables, destination, &feeding.manager);
    if (written) feeding.HandUpTo(into.size());
    feed.Close();
    const std::string why = reading.get();
    if (!written) {
      into.clear();
      return Refuse(Refusal::WriteFailed, writer.Message());
    }
    if (!why.empty() || feeding.lost) {
      into.clear();
      return Refuse(Refusal::WriteFailed, "the written file does not read back as meant: " + why);
    }
    return Result{};
  };
  if (Result written = writeAndCheck(!keepTables, output); !written.ok()) return written;
  const std::size_t picture = reader.BytesRead();
  if (keepTables && output.size() > picture + picture / 100) {
    ByteVector fitted;
    if (writeAndCheck(true, fitted).ok() && fitted.size() < output.size()) output.swap(fitted);
  }
  return result;
}

}  // namespace

Result RepairChangedBlocks(const ByteVector& source, const CDib32& decodedOriginal, const CDib32& processed,
                           ByteVector& output) {
  return RepairFrom(
      source, &decodedOriginal, processed, output,
      [&](const std::vector<ComponentLayout>& layouts) {
        return std::make_unique<ChangeSurvey>(decodedOriginal, processed, layouts);
      },
      nullptr);
}

Result RepairChangedBlocks(const ByteVector& source, const CDib32& processed, ByteVector& output) {
  bool needsOriginal = false;
  const Result result = RepairFrom(
      source, nullptr, processed, output,
      [&](const std::vector<ComponentLayout>& layouts) -> std::unique_ptr<ChangeSurvey> {
        ComparingSink sink(processed);
        bool endedEarly = false;
        if (!DecodeJpegBytes(source.data(), source.size(), "the source", 1, sink, &endedEarly) || !sink.tiles)
          return nullptr;
        return std::make_unique<ChangeSurvey>(std::move(*sink.tiles), layouts);
      },
      &needsOriginal);
  if (!needsOriginal) return result;
  CDib32 original;
  if (!DecodeJpegIntoPicture(source.data(), source.size(), "the source", 1, original, nullptr))
    return Refuse(Refusal::DamagedSource, "the source does not decode");
  return RepairChangedBlocks(source, original, processed, output);
}

Result ReencodeLikeSource(const ByteVector& source, const CDib32& processed, ByteVector& output) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  CarefulReader reader;
  if (!reader.ReadHeader(source, /*keepMarkers=*/false)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.d.info, processed); !checked.ok()) return checked;
  // The library's encoder divides by eight times a step in 16 bits.
  for (int c = 0; c < reader.d.info.num_components; ++c)
    if (const JQUANT_TBL* table = HeaderTable(reader.d.info, reader.d.info.comp_info[c]);
        table && *std::max_element(std::begin(table->quantval), std::end(table->quantval)) > kLargestEncoderStep)
      return Refuse(Refusal::UnsupportedCoding, "quantization steps beyond what the encoder can divide by");
  Compressor writer;
  MemoryDestination destination(output, source.size() + 65536);
  if (!Reencode(writer, reader.d.info, processed, destination)) {
    output.clear();
    return Refuse(Refusal::WriteFailed, writer.Message());
  }
  Result result;
  result.blocksTotal = TotalBlocks(reader.d.info);
  result.blocksReencoded = result.blocksTotal;
  return result;
}

}  // namespace JpegRepair
