// Saving in the original's own coding: block repair on the DCT coefficients
// and the re-encode with the original's tables. Keep the colour weights in
// step with the library's RGB -> YCbCr conversion.
#include "image/jpeg_repair.h"

#include "image/dib32.h"
#include "image/jpeg_codec_p.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <system_error>

namespace JpegRepair {

namespace {

using namespace jpeg_internal;
using ByteVector = std::vector<std::uint8_t>;

constexpr int kBlock = DCTSIZE;  // 8
constexpr JCOEF kMaxAc = 1023;   // what baseline Huffman coding can carry
constexpr JCOEF kMinDc = -1024, kMaxDc = 1023;

// A libjpeg destination that grows a vector.
struct VectorDestination {
  jpeg_destination_mgr manager;  // first member: the library's pointer is ours
  ByteVector* bytes;
  std::size_t initialSize;

  static VectorDestination& Of(j_compress_ptr info) { return *reinterpret_cast<VectorDestination*>(info->dest); }
  static bool Resize(ByteVector& bytes, std::size_t size) noexcept {
    try {
      bytes.resize(size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  static void Init(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    if (!Resize(*self.bytes, self.initialSize)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    self.manager.next_output_byte = self.bytes->data();
    self.manager.free_in_buffer = self.bytes->size();
  }
  static boolean Empty(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    const std::size_t used = self.bytes->size();
    if (!Resize(*self.bytes, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    self.manager.next_output_byte = self.bytes->data() + used;
    self.manager.free_in_buffer = self.bytes->size() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    self.bytes->resize(self.bytes->size() - self.manager.free_in_buffer);
  }

  VectorDestination(ByteVector& out, std::size_t initial) : manager{}, bytes(&out), initialSize(initial) {
    manager.init_destination = &Init;
    manager.empty_output_buffer = &Empty;
    manager.term_destination = &Term;
  }
};

// Warnings that mean the coefficients read are not the file's: the library
// goes on with zeros or a guess, which a repair would then write as fact.
bool IsDamageWarning(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC ||
         code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION;
}

// Destroying a codec object that was never created is safe.
struct Reader {
  jpeg_decompress_struct info{};
  ErrorTrap trap;  // first member of this struct's error state
  bool damaged = false;
  Reader() {
    InstallErrorTrap(trap);
    trap.manager.emit_message = [](j_common_ptr common, int level) {
      if (level >= 0 || !IsDamageWarning(common->err->msg_code)) return;
      Reader* self = reinterpret_cast<Reader*>(common);  // info is the first member
      self->damaged = true;
      (*common->err->format_message)(common, self->trap.message);
    };
    info.err = &trap.manager;
  }
  ~Reader() { jpeg_destroy_decompress(&info); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

struct Writer {
  jpeg_compress_struct info{};
  ErrorTrap trap;
  Writer() {
    InstallErrorTrap(trap);
    info.err = &trap.manager;
  }
  ~Writer() { jpeg_destroy_compress(&info); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

Result Refuse(Refusal refusal, std::string reason) {
  Result result;
  result.refusal = refusal;
  result.reason = std::move(reason);
  return result;
}

bool StartsAsJpeg(const ByteVector& bytes) { return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// Runs inside the caller's recovery frame.
void StartReading(Reader& r, const ByteVector& source, bool keepMarkers) {
  jpeg_create_decompress(&r.info);
  jpeg_mem_src(&r.info, source.data(), static_cast<unsigned long>(source.size()));
  if (keepMarkers) {
    for (int app = 0; app < 16; ++app) jpeg_save_markers(&r.info, JPEG_APP0 + app, 0xFFFF);
    jpeg_save_markers(&r.info, JPEG_COM, 0xFFFF);
  }
  jpeg_read_header(&r.info, TRUE);
}

bool RunReadHeader(Reader& r, const ByteVector& source, bool keepMarkers) {
  if (setjmp(r.trap.recovery)) return false;
  StartReading(r, source, keepMarkers);
  return true;
}

Result ReadFailure(const Reader& r) {
  const int code = r.trap.manager.msg_code;
  if (code == JERR_SOF_UNSUPPORTED || code == JERR_BAD_PRECISION)
    return Refuse(Refusal::UnsupportedCoding, r.trap.message);
  return Refuse(Refusal::DamagedSource, r.trap.message);
}

// What the header says against what the picture is and what the block
// arithmetic handles.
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
    if (info.max_h_samp_factor % comp.h_samp_factor != 0 || info.max_v_samp_factor % comp.v_samp_factor != 0)
      return Refuse(Refusal::UnsupportedColour, "sampling factors that do not divide the largest");
  }
  return {};
}

// ---------------------------------------------------------------------------
// Where two pictures of one size differ: which 8 x 8 pixel tiles, and, while
// they are few, the changed pixels themselves, so that the blocks can be
// recomputed without reading the pictures again at random places. Tiles
// and rows count from the top of the picture.

// Whether n pixels (at most 8) are the same in both rows, the padding byte
// included; inline, as this runs for every 8 pixels of the picture.
inline bool SameRun(const std::uint32_t* a, const std::uint32_t* b, int n) {
  if (n == kBlock) {
    std::uint32_t difference = 0;
    for (int i = 0; i < kBlock; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
  }
  return std::memcmp(a, b, std::size_t(n) * 4) == 0;
}

struct ChangedPixel {
  int x, y;            // top-down
  int red, green, blue;  // processed - original
};

class ChangedTiles {
 public:
  ChangedTiles(const CDib32& a, const CDib32& b)
      : m_columns((a.GetWidth() + kBlock - 1) / kBlock), m_rows((a.GetHeight() + kBlock - 1) / kBlock) {
    m_flags.assign(std::size_t(m_columns) * m_rows, 0);
    const int width = a.GetWidth(), height = a.GetHeight();
    const std::size_t listLimit = std::size_t(width) * height / 16;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* rowA = a.Row(height - 1 - y);
      const std::uint32_t* rowB = b.Row(height - 1 - y);
      std::uint8_t* flags = &m_flags[std::size_t(y / kBlock) * m_columns];
      for (int x = 0; x < width; x += kBlock) {
        const int n = std::min(kBlock, width - x);
        if (SameRun(rowA + x, rowB + x, n)) continue;
        for (int i = 0; i < n; ++i) {
          const std::uint32_t o = rowA[x + i], p = rowB[x + i];
          if (((o ^ p) & 0x00FFFFFFu) == 0) continue;
          flags[x / kBlock] = 1;
          if (!m_listed) continue;
          if (m_pixels.size() == listLimit) {
            m_listed = false;
            m_pixels = {};
            continue;
          }
          m_pixels.push_back({x + i, y, int(p >> 16 & 0xFF) - int(o >> 16 & 0xFF),
                              int(p >> 8 & 0xFF) - int(o >> 8 & 0xFF), int(p & 0xFF) - int(o & 0xFF)});
        }
      }
    }
  }

  // Any changed tile in columns [column, column + columns) and rows likewise.
  bool Any(int column, int row, int columns, int rows) const {
    const int lastColumn = std::min(column + columns, m_columns), lastRow = std::min(row + rows, m_rows);
    for (int r = row; r < lastRow; ++r)
      for (int c = column; c < lastColumn; ++c)
        if (m_flags[std::size_t(r) * m_columns + c]) return true;
    return false;
  }

  // The changed pixels in scan order; only when Listed(): a picture that
  // changed almost everywhere is not listed.
  bool Listed() const { return m_listed; }
  const std::vector<ChangedPixel>& Pixels() const { return m_pixels; }

 private:
  int m_columns, m_rows;
  std::vector<std::uint8_t> m_flags;
  bool m_listed = true;
  std::vector<ChangedPixel> m_pixels;
};

// ---------------------------------------------------------------------------
// The block arithmetic.

// Weights of red, green and blue in each component (offsets cancel in a
// difference).
constexpr double kComponentWeights[3][3] = {
    {0.29900, 0.58700, 0.11400},     // Y
    {-0.16874, -0.33126, 0.50000},   // Cb
    {0.50000, -0.41869, -0.08131},   // Cr
};

// The DCT basis of the library's scaling: F = T D T', with
// T[u][x] = c(u) / 2 * cos((2x + 1) u pi / 16), c(0) = 1 / sqrt(2).
struct DctBasis {
  double t[kBlock][kBlock];
  DctBasis() {
    for (int u = 0; u < kBlock; ++u)
      for (int x = 0; x < kBlock; ++x)
        t[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2 * std::cos((2 * x + 1) * u * M_PI / 16);
  }
};
const DctBasis kBasis;

void ForwardDct(const double in[kBlock][kBlock], double out[kBlock][kBlock]) {
  double rows[kBlock][kBlock];  // rows[y][u]
  for (int y = 0; y < kBlock; ++y)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int x = 0; x < kBlock; ++x) sum += kBasis.t[u][x] * in[y][x];
      rows[y][u] = sum;
    }
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int y = 0; y < kBlock; ++y) sum += kBasis.t[v][y] * rows[y][u];
      out[v][u] = sum;
    }
}

// One component of the picture as the library samples it.
struct ComponentGrid {
  int component;        // 0 Y (or grey), 1 Cb, 2 Cr
  int pixelsPerSampleX; // max_h_samp_factor / h_samp_factor
  int pixelsPerSampleY;
};

// The difference processed - original of one block of a component, each
// sample the mean over the pixels it covers (edge pixels repeated beyond the
// picture, as the encoder pads).
void BlockDifference(const CDib32& original, const CDib32& processed, const ComponentGrid& grid, int blockX,
                     int blockY, double out[kBlock][kBlock]) {
  const int width = original.GetWidth(), height = original.GetHeight();
  const double* weights = kComponentWeights[grid.component];
  const double scale = 1.0 / (grid.pixelsPerSampleX * grid.pixelsPerSampleY);
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int j = 0; j < grid.pixelsPerSampleY; ++j) {
        const int y = std::min((blockY * kBlock + v) * grid.pixelsPerSampleY + j, height - 1);
        const std::uint32_t* rowO = original.Row(height - 1 - y);
        const std::uint32_t* rowP = processed.Row(height - 1 - y);
        for (int i = 0; i < grid.pixelsPerSampleX; ++i) {
          const int x = std::min((blockX * kBlock + u) * grid.pixelsPerSampleX + i, width - 1);
          const std::uint32_t o = rowO[x], p = rowP[x];
          if (((o ^ p) & 0x00FFFFFFu) == 0) continue;
          const int dr = int(p >> 16 & 0xFF) - int(o >> 16 & 0xFF);
          const int dg = int(p >> 8 & 0xFF) - int(o >> 8 & 0xFF);
          const int db = int(p & 0xFF) - int(o & 0xFF);
          sum += weights[0] * dr + weights[1] * dg + weights[2] * db;
        }
      }
      out[v][u] = sum * scale;
    }
}

// Rounds half away from zero, as lround does, without its library call.
long RoundToLong(double value) { return static_cast<long>(value + (value >= 0 ? 0.5 : -0.5)); }

// The DCT of a difference block. A repair mostly changes a pixel or two per
// block, so the sum runs over the samples that changed only; a block that
// changed throughout takes the separable transform.
void DifferenceDct(const double difference[kBlock][kBlock], double out[kBlock][kBlock]) {
  constexpr int kSparseLimit = 8;
  int changed[kSparseLimit];
  int count = 0;
  for (int k = 0; k < DCTSIZE2 && count <= kSparseLimit; ++k)
    if (difference[k / kBlock][k % kBlock] != 0) {
      if (count < kSparseLimit) changed[count] = k;
      ++count;
    }
  if (count > kSparseLimit) {
    ForwardDct(difference, out);
    return;
  }
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) out[v][u] = 0;
  for (int i = 0; i < count; ++i) {
    const int y = changed[i] / kBlock, x = changed[i] % kBlock;
    const double d = difference[y][x];
    for (int v = 0; v < kBlock; ++v) {
      const double dv = d * kBasis.t[v][y];
      for (int u = 0; u < kBlock; ++u) out[v][u] += dv * kBasis.t[u][x];
    }
  }
}

// The reciprocals of a quantization table's steps (natural order).
struct QuantSteps {
  double inverse[DCTSIZE2];
  explicit QuantSteps(const JQUANT_TBL& table) {
    for (int k = 0; k < DCTSIZE2; ++k) inverse[k] = 1.0 / (table.quantval[k] ? table.quantval[k] : 1);
  }
};

// The quantized DCT of a block's difference (natural order, as the
// quantization table). A difference sample is at most 255 either way, so
// no coefficient of its DCT exceeds 4080: it fits a JCOEF.
void QuantizeDifference(const double difference[kBlock][kBlock], const QuantSteps& steps, JCOEF* change) {
  double dct[kBlock][kBlock];
  DifferenceDct(difference, dct);
  for (int k = 0; k < DCTSIZE2; ++k) change[k] = JCOEF(RoundToLong(dct[k / kBlock][k % kBlock] * steps.inverse[k]));
}

// Adds a quantized change to a block's coefficients, within what the coding
// can carry.
void AddChange(const JCOEF* change, JCOEF* block) {
  block[0] = JCOEF(std::clamp(int(block[0]) + change[0], int(kMinDc), int(kMaxDc)));
  // Branch-free, so that the compiler adds many at once: this runs for
  // every coefficient of every changed block after the read.
  for (int k = 1; k < DCTSIZE2; ++k)
    block[k] = JCOEF(std::min(std::max(int(block[k]) + change[k], -int(kMaxAc)), int(kMaxAc)));
}

void AddQuantizedDifference(const double difference[kBlock][kBlock], const QuantSteps& steps, JCOEF* block) {
  JCOEF change[DCTSIZE2];
  QuantizeDifference(difference, steps, change);
  AddChange(change, block);
}

// Recomputes every block of every component that holds a changed pixel;
// returns how many. Runs inside the caller's recovery frame (the library's
// array access may fail).
// The samples of one block's row (or column) that pixel coordinate p feeds,
// and for how many of their footprint positions: an edge pixel also stands
// for the padding beyond the picture, as the encoder repeats it. first is
// the block's first sample; last the picture's last pixel coordinate.
int FedSamples(int p, int last, int ratio, int first, int samples[kBlock], int counts[kBlock]) {
  if (p < last) {
    samples[0] = p / ratio - first;
    counts[0] = 1;
    return 1;
  }
  int n = 0;
  for (int s = 0; s < kBlock; ++s) {
    const int from = (first + s) * ratio;
    const int count = std::min(ratio, from + ratio - last);  // positions at or beyond last
    if (count <= 0) continue;
    samples[n] = s;
    counts[n++] = count;
  }
  return n;
}

// A changed pixel's share of one component's block difference.
void AddPixelDifference(const ChangedPixel& pixel, const ComponentGrid& grid, int blockX, int blockY, int lastX,
                        int lastY, double difference[kBlock][kBlock]) {
  const double* weights = kComponentWeights[grid.component];
  const double value = (weights[0] * pixel.red + weights[1] * pixel.green + weights[2] * pixel.blue) /
                       (grid.pixelsPerSampleX * grid.pixelsPerSampleY);
  int us[kBlock], uCounts[kBlock], vs[kBlock], vCounts[kBlock];
  const int nu = FedSamples(pixel.x, lastX, grid.pixelsPerSampleX, blockX * kBlock, us, uCounts);
  const int nv = FedSamples(pixel.y, lastY, grid.pixelsPerSampleY, blockY * kBlock, vs, vCounts);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) difference[vs[j]][us[i]] += value * uCounts[i] * vCounts[j];
}

struct BlockOfPixel {
  long block;  // block row * blocks per row + block column
  int pixel;   // index into the changed pixels
  bool operator<(const BlockOfPixel& other) const {
    return block != other.block ? block < other.block : pixel < other.pixel;
  }
};

// What one component's blocks are and which quantization table they use,
// copied from the header: the library changes its own state as it reads.
struct ComponentLayout {
  ComponentGrid grid;
  long blocksPerRow;
  JQUANT_TBL table;
};

// One component's changed blocks worked out from the list of changed pixels
// alone, without the coefficients, so that it can run while they are read.
struct ComponentChanges {
  JQUANT_TBL table;             // the one the changes are quantized with
  std::vector<long> blocks;     // block row * blocks per row + block column, ascending
  std::vector<JCOEF> changes;   // DCTSIZE2 for each block, natural order
};

ComponentChanges ListedChanges(const ComponentLayout& layout, const ChangedTiles& tiles, int width, int height) {
  const std::vector<ChangedPixel>& pixels = tiles.Pixels();
  const ComponentGrid& grid = layout.grid;
  const long perRow = layout.blocksPerRow;
  std::vector<BlockOfPixel> order;
  order.reserve(pixels.size());
  for (int i = 0; i < int(pixels.size()); ++i) {
    const long bx = pixels[i].x / grid.pixelsPerSampleX / kBlock, by = pixels[i].y / grid.pixelsPerSampleY / kBlock;
    order.push_back({by * perRow + bx, i});
  }
  std::sort(order.begin(), order.end());
  ComponentChanges result;
  result.table = layout.table;
  const QuantSteps steps(layout.table);
  for (std::size_t i = 0; i < order.size();) {
    const long block = order[i].block;
    const int bx = int(block % perRow), by = int(block / perRow);
    double difference[kBlock][kBlock] = {};
    for (; i < order.size() && order[i].block == block; ++i)
      AddPixelDifference(pixels[std::size_t(order[i].pixel)], grid, bx, by, width - 1, height - 1, difference);
    result.blocks.push_back(block);
    result.changes.resize(result.changes.size() + DCTSIZE2);
    QuantizeDifference(difference, steps, &result.changes[result.changes.size() - DCTSIZE2]);
  }
  return result;
}

// Runs inside the caller's recovery frame (the library's array access may
// fail).
long ApplyListedChanges(j_decompress_ptr info, jvirt_barray_ptr coefficients, long perRow,
                        const ComponentChanges& changes) {
  const auto blockAt = [&](std::size_t i) {
    const long block = changes.blocks[i];
    JBLOCKARRAY row = (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info), coefficients,
                                                       JDIMENSION(block / perRow), 1, TRUE);
    return row[0][block % perRow];
  };
  // Scattered blocks of a large array each cost a trip to memory; asking
  // for a few ahead overlaps the trips. A prefetch never faults, so a
  // pointer that a later access made stale costs nothing but the miss.
  constexpr std::size_t kAhead = 16;
  const std::size_t count = changes.blocks.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(blockAt(i + kAhead));
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(ahead + 64, 1);
    }
    AddChange(&changes.changes[i * DCTSIZE2], blockAt(i));
  }
  return long(count);
}

// One component's changed blocks, reading both pictures.
long RepairFlaggedBlocks(j_decompress_ptr info, jvirt_barray_ptr coefficients, const jpeg_component_info& comp,
                         const ComponentGrid& grid, const QuantSteps& table, const ChangedTiles& tiles,
                         const CDib32& original, const CDib32& processed) {
  long repaired = 0;
  for (JDIMENSION by = 0; by < comp.height_in_blocks; ++by) {
    JBLOCKARRAY row = (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info), coefficients, by, 1, TRUE);
    for (JDIMENSION bx = 0; bx < comp.width_in_blocks; ++bx) {
      if (!tiles.Any(int(bx) * grid.pixelsPerSampleX, int(by) * grid.pixelsPerSampleY, grid.pixelsPerSampleX,
                     grid.pixelsPerSampleY))
        continue;
      double difference[kBlock][kBlock];
      BlockDifference(original, processed, grid, int(bx), int(by), difference);
      AddQuantizedDifference(difference, table, row[0][bx]);
      ++repaired;
    }
  }
  return repaired;
}

// The quantization table a component's blocks use: the one latched by its
// first scan once the coefficients are read, the header's before.
const JQUANT_TBL* ComponentTable(const jpeg_decompress_struct& info, const jpeg_component_info& comp) {
  return comp.quant_table ? comp.quant_table : info.quant_tbl_ptrs[comp.quant_tbl_no];
}

ComponentGrid GridOf(const jpeg_decompress_struct& info, int c) {
  const jpeg_component_info& comp = info.comp_info[c];
  return {info.num_components == 1 ? 0 : c, info.max_h_samp_factor / comp.h_samp_factor,
          info.max_v_samp_factor / comp.v_samp_factor};
}

// Empty when a table is still missing from the header: the changes are
// then worked out after the read.
std::vector<ComponentLayout> LayoutsFromHeader(const jpeg_decompress_struct& info) {
  std::vector<ComponentLayout> layouts;
  for (int c = 0; c < info.num_components; ++c) {
    const JQUANT_TBL* table = ComponentTable(info, info.comp_info[c]);
    if (!table) return {};
    layouts.push_back({GridOf(info, c), long(info.comp_info[c].width_in_blocks), *table});
  }
  return layouts;
}

// Where the pictures differ and, when the changed pixels are listed, every
// component's changed blocks: pixels and tables are all this needs.
struct ChangeSurvey {
  ChangedTiles tiles;
  std::vector<ComponentChanges> components;  // one per layout, listed pictures only

  ChangeSurvey(const CDib32& original, const CDib32& processed, const std::vector<ComponentLayout>& layouts)
      : tiles(original, processed) {
    if (!tiles.Listed()) return;
    for (const ComponentLayout& layout : layouts)
      components.push_back(ListedChanges(layout, tiles, original.GetWidth(), original.GetHeight()));
  }
};

// Recomputes every block of every component that holds a changed pixel;
// returns how many. Runs inside the caller's recovery frame (the library's
// array access may fail). A change worked out with a table that a later
// scan replaced is worked out again with the table the blocks use.
long RepairBlocks(j_decompress_ptr info, jvirt_barray_ptr* coefficients, const CDib32& original,
                  const CDib32& processed, const ChangeSurvey& survey) {
  long repaired = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& comp = info->comp_info[c];
    const JQUANT_TBL* table = ComponentTable(*info, comp);
    if (!table) ERREXIT1(info, JERR_NO_QUANT_TABLE, comp.quant_tbl_no);
    const ComponentGrid grid = GridOf(*info, c);
    if (!survey.tiles.Listed()) {
      repaired += RepairFlaggedBlocks(info, coefficients[c], comp, grid, QuantSteps(*table), survey.tiles, original,
                                      processed);
      continue;
    }
    const long perRow = long(comp.width_in_blocks);
    const bool surveyed = std::size_t(c) < survey.components.size() &&
                          std::memcmp(survey.components[std::size_t(c)].table.quantval, table->quantval,
                                      sizeof table->quantval) == 0;
    if (surveyed) {
      repaired += ApplyListedChanges(info, coefficients[c], perRow, survey.components[std::size_t(c)]);
    } else {
      const ComponentChanges changes =
          ListedChanges({grid, perRow, *table}, survey.tiles, original.GetWidth(), original.GetHeight());
      repaired += ApplyListedChanges(info, coefficients[c], perRow, changes);
    }
  }
  return repaired;
}

long TotalBlocks(const jpeg_decompress_struct& info) {
  long total = 0;
  for (int c = 0; c < info.num_components; ++c)
    total += long(info.comp_info[c].width_in_blocks) * long(info.comp_info[c].height_in_blocks);
  return total;
}

// ---------------------------------------------------------------------------
// Writing.

bool IsMultiPictureIndex(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 2 && marker.data_length >= 4 && std::memcmp(marker.data, "MPF", 4) == 0;
}

void CopyHuffmanTable(j_compress_ptr to, JHUFF_TBL*& target, const JHUFF_TBL* table) {
  if (!table) return;
  if (!target) target = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(to));
  std::memcpy(target->bits, table->bits, sizeof target->bits);
  std::memcpy(target->huffval, table->huffval, sizeof target->huffval);
  target->sent_table = FALSE;
}

void UseSourceHuffmanTables(const jpeg_decompress_struct& from, j_compress_ptr to) {
  for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
    CopyHuffmanTable(to, to->dc_huff_tbl_ptrs[i], from.dc_huff_tbl_ptrs[i]);
    CopyHuffmanTable(to, to->ac_huff_tbl_ptrs[i], from.ac_huff_tbl_ptrs[i]);
  }
  for (int c = 0; c < from.num_components; ++c) {
    to->comp_info[c].dc_tbl_no = from.comp_info[c].dc_tbl_no;
    to->comp_info[c].ac_tbl_no = from.comp_info[c].ac_tbl_no;
  }
}

// The coefficients into a new file with the source's markers.
bool RunWriteCoefficients(Writer& w, Reader& r, jvirt_barray_ptr* coefficients, bool optimise,
                          VectorDestination& destination) {
  if (setjmp(w.trap.recovery)) return false;
  jpeg_create_compress(&w.info);
  w.info.dest = &destination.manager;
  jpeg_copy_critical_parameters(&r.info, &w.info);
  // The source's own JFIF and Adobe segments travel with its other markers.
  w.info.write_JFIF_header = FALSE;
  w.info.write_Adobe_marker = FALSE;
  w.info.restart_interval = r.info.restart_interval;
  if (r.info.progressive_mode)
    jpeg_simple_progression(&w.info);
  else if (optimise)
    w.info.optimize_coding = TRUE;
  else
    UseSourceHuffmanTables(r.info, &w.info);
  jpeg_write_coefficients(&w.info, coefficients);
  for (jpeg_saved_marker_ptr m = r.info.marker_list; m; m = m->next)
    if (!IsMultiPictureIndex(*m)) jpeg_write_marker(&w.info, m->marker, m->data, m->data_length);
  jpeg_finish_compress(&w.info);
  return true;
}

bool RunReadCoefficients(Reader& r, jvirt_barray_ptr*& coefficients) {
  if (setjmp(r.trap.recovery)) return false;
  coefficients = jpeg_read_coefficients(&r.info);
  return !r.damaged;
}

bool RunRepair(Reader& r, const CDib32& original, const CDib32& processed, const ChangeSurvey& survey,
               jvirt_barray_ptr* coefficients, long& repaired) {
  if (setjmp(r.trap.recovery)) return false;
  repaired = RepairBlocks(&r.info, coefficients, original, processed, survey);
  return true;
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
  if (from.saw_JFIF_marker) {
    to->density_unit = from.density_unit;
    to->X_density = from.X_density;
    to->Y_density = from.Y_density;
  }
  // The standard Huffman tables fit every picture in one pass; a
  // progressive file has its tables fitted by the library.
  if (from.progressive_mode) jpeg_simple_progression(to);
}

bool RunReencode(Writer& w, const Reader& r, const CDib32& picture, VectorDestination& destination) {
  if (setjmp(w.trap.recovery)) return false;
  jpeg_create_compress(&w.info);
  w.info.dest = &destination.manager;
  w.info.image_width = JDIMENSION(picture.GetWidth());
  w.info.image_height = JDIMENSION(picture.GetHeight());
  w.info.input_components = 4;
  w.info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&w.info);
  UseSourceCoding(r.info, &w.info);
  jpeg_start_compress(&w.info, TRUE);
  const int height = picture.GetHeight();
  while (w.info.next_scanline < w.info.image_height) {
    const int row = int(w.info.next_scanline);
    if (const int percent = ScanlinePercent(row, height); percent % 5 == 0) UserInterface().SetProgress(percent);
    // The library never writes through the row pointer; CDib32 rows are
    // bottom-up, blue, green, red, X.
    JSAMPROW pointer = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(picture.Row(height - 1 - row)));
    jpeg_write_scanlines(&w.info, &pointer, 1);
  }
  jpeg_finish_compress(&w.info);
  return true;
}

Result WriteFailure(const Writer& w) { return Refuse(Refusal::WriteFailed, w.trap.message); }

}  // namespace

Result RepairChangedBlocks(const ByteVector& source, const CDib32& decodedOriginal, const CDib32& processed,
                           ByteVector& output) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  if (decodedOriginal.GetWidth() != processed.GetWidth() || decodedOriginal.GetHeight() != processed.GetHeight())
    return Refuse(Refusal::OtherSize, "the picture is not the size of the source");
  Reader reader;
  if (!RunReadHeader(reader, source, /*keepMarkers=*/true)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.info, processed); !checked.ok()) return checked;

  // The comparison and the blocks' changes need no coefficient: they are
  // worked out while the library decodes them.
  const std::vector<ComponentLayout> layouts = LayoutsFromHeader(reader.info);
  std::future<std::unique_ptr<ChangeSurvey>> surveying =
      StartAside([&] { return std::make_unique<ChangeSurvey>(decodedOriginal, processed, layouts); });
  jvirt_barray_ptr* coefficients = nullptr;
  const bool read = RunReadCoefficients(reader, coefficients);
  const std::unique_ptr<ChangeSurvey> survey = surveying.get();
  if (!read) return ReadFailure(reader);
  long repaired = 0;
  if (!RunRepair(reader, decodedOriginal, processed, *survey, coefficients, repaired)) return ReadFailure(reader);

  Result result;
  result.blocksReencoded = repaired;
  result.blocksTotal = TotalBlocks(reader.info);
  // A block may need a code the source's tables lack; then the tables are
  // made to fit, at the cost of re-coding the whole scan.
  for (bool optimise : {false, true}) {
    Writer writer;
    VectorDestination destination(output, source.size() + 65536);
    if (RunWriteCoefficients(writer, reader, coefficients, optimise, destination)) return result;
    output.clear();
    if (writer.trap.manager.msg_code != JERR_HUFF_MISSING_CODE || reader.info.progressive_mode)
      return WriteFailure(writer);
  }
  return Refuse(Refusal::WriteFailed, "no Huffman table fits");
}

Result ReencodeLikeSource(const ByteVector& source, const CDib32& processed, ByteVector& output) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  Reader reader;
  if (!RunReadHeader(reader, source, /*keepMarkers=*/false)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.info, processed); !checked.ok()) return checked;
  Writer writer;
  VectorDestination destination(output, source.size() + 65536);
  if (!RunReencode(writer, reader, processed, destination)) {
    output.clear();
    return WriteFailure(writer);
  }
  Result result;
  result.blocksTotal = TotalBlocks(reader.info);
  result.blocksReencoded = result.blocksTotal;
  return result;
}

}  // namespace JpegRepair
