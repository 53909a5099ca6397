// The block repair's arithmetic (see jpeg_repair_blocks_p.h).
#include "image/jpeg_repair_blocks_p.h"

#include "image/dib32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace JpegRepair {

namespace {

constexpr int kBlock = DCTSIZE;  // 8
constexpr JCOEF kMaxAc = 1023;   // what baseline Huffman coding can carry
constexpr JCOEF kMinDc = -1024, kMaxDc = 1023;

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

}  // namespace

ChangedTiles::ChangedTiles(const CDib32& a, const CDib32& b) : ChangedTiles(a.GetWidth(), a.GetHeight()) {
  for (int y = 0; y < m_height; ++y) AddRow(y, a.Row(m_height - 1 - y), b.Row(m_height - 1 - y));
}

ChangedTiles::ChangedTiles(int width, int height)
    : m_columns((width + kBlock - 1) / kBlock), m_rows((height + kBlock - 1) / kBlock), m_width(width),
      m_height(height), m_listLimit(std::size_t(width) * height / 16) {
  m_flags.assign(std::size_t(m_columns) * m_rows, 0);
}

void ChangedTiles::AddRow(int y, const std::uint32_t* rowA, const std::uint32_t* rowB) {
  const int width = m_width;
  std::uint8_t* flags = &m_flags[std::size_t(y / kBlock) * m_columns];
  for (int x = 0; x < width; x += kBlock) {
    const int n = std::min(kBlock, width - x);
    if (SameRun(rowA + x, rowB + x, n)) continue;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t o = rowA[x + i], p = rowB[x + i];
      if (((o ^ p) & 0x00FFFFFFu) == 0) continue;
      flags[x / kBlock] = 1;
      if (!m_listed) continue;
      if (m_pixels.size() == m_listLimit) {
        m_listed = false;
        m_pixels = {};
        continue;
      }
      m_pixels.push_back({x + i, y, int(p >> 16 & 0xFF) - int(o >> 16 & 0xFF),
                          int(p >> 8 & 0xFF) - int(o >> 8 & 0xFF), int(p & 0xFF) - int(o & 0xFF)});
    }
  }
}


bool ChangedTiles::Any(int column, int row, int columns, int rows) const {
  const int lastColumn = std::min(column + columns, m_columns), lastRow = std::min(row + rows, m_rows);
  for (int r = row; r < lastRow; ++r)
    for (int c = column; c < lastColumn; ++c)
      if (m_flags[std::size_t(r) * m_columns + c]) return true;
  return false;
}


namespace {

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
// can carry; whether any coefficient changed (a change may round to
// nothing, or be clamped away).
bool AddChange(const JCOEF* change, JCOEF* block) {
  const JCOEF dc = JCOEF(std::clamp(int(block[0]) + change[0], int(kMinDc), int(kMaxDc)));
  int differs = dc ^ block[0];
  block[0] = dc;
  // Branch-free, so that the compiler adds many at once: this runs for
  // every coefficient of every changed block after the read.
  for (int k = 1; k < DCTSIZE2; ++k) {
    const JCOEF value = JCOEF(std::min(std::max(int(block[k]) + change[k], -int(kMaxAc)), int(kMaxAc)));
    differs |= value ^ block[k];
    block[k] = value;
  }
  return differs != 0;
}

bool AddQuantizedDifference(const double difference[kBlock][kBlock], const QuantSteps& steps, JCOEF* block) {
  JCOEF change[DCTSIZE2];
  QuantizeDifference(difference, steps, change);
  return AddChange(change, block);
}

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



// One component's changed blocks, reading both pictures; appends the blocks
// whose coefficients changed.
void RepairFlaggedBlocks(const BlockRows& rows, int c, const ComponentGrid& grid, const QuantSteps& table,
                         const ChangedTiles& tiles, const CDib32& original, const CDib32& processed,
                         std::vector<long>& changed) {
  const long width = rows.width[std::size_t(c)], height = rows.height[std::size_t(c)];
  for (long by = 0; by < height; ++by) {
    JBLOCKROW row = rows.rows[std::size_t(c)][std::size_t(by)];
    for (long bx = 0; bx < width; ++bx) {
      if (!tiles.Any(int(bx) * grid.pixelsPerSampleX, int(by) * grid.pixelsPerSampleY, grid.pixelsPerSampleX,
                     grid.pixelsPerSampleY))
        continue;
      double difference[kBlock][kBlock];
      BlockDifference(original, processed, grid, int(bx), int(by), difference);
      if (AddQuantizedDifference(difference, table, row[bx])) changed.push_back(by * width + bx);
    }
  }
}

void ApplyListedChanges(const BlockRows& rows, int c, const ComponentChanges& changes, std::vector<long>& changed) {
  // Scattered blocks of a large array each cost a trip to memory; asking
  // for a few ahead overlaps the trips.
  constexpr std::size_t kAhead = 16;
  const std::size_t count = changes.blocks.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(rows.Block(c, changes.blocks[i + kAhead]));
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(ahead + 64, 1);
    }
    if (AddChange(&changes.changes[i * DCTSIZE2], rows.Block(c, changes.blocks[i])))
      changed.push_back(changes.blocks[i]);
  }
}

}  // namespace

ChangeSurvey::ChangeSurvey(const CDib32& original, const CDib32& processed, const std::vector<ComponentLayout>& layouts)
    : ChangeSurvey(ChangedTiles(original, processed), layouts) {}

ChangeSurvey::ChangeSurvey(ChangedTiles found, const std::vector<ComponentLayout>& layouts) : tiles(std::move(found)) {
  if (!tiles.Listed()) return;
  for (const ComponentLayout& layout : layouts)
    components.push_back(ListedChanges(layout, tiles, tiles.Width(), tiles.Height()));
}


std::vector<std::vector<long>> RepairBlocks(const std::vector<ComponentLayout>& layouts, const BlockRows& rows,
                                            const CDib32* original, const CDib32& processed,
                                            const ChangeSurvey& survey) {
  std::vector<std::vector<long>> changed(layouts.size());
  for (int c = 0; c < int(layouts.size()); ++c) {
    const JQUANT_TBL& table = layouts[std::size_t(c)].table;
    const ComponentGrid& grid = layouts[std::size_t(c)].grid;
    if (!survey.tiles.Listed()) {
      RepairFlaggedBlocks(rows, c, grid, QuantSteps(table), survey.tiles, *original, processed,
                          changed[std::size_t(c)]);
      continue;
    }
    const bool surveyed = std::size_t(c) < survey.components.size() &&
                          std::memcmp(survey.components[std::size_t(c)].table.quantval, table.quantval,
                                      sizeof table.quantval) == 0;
    if (surveyed) {
      ApplyListedChanges(rows, c, survey.components[std::size_t(c)], changed[std::size_t(c)]);
    } else {
      const ComponentChanges changes = ListedChanges({grid, rows.width[std::size_t(c)], table}, survey.tiles,
                                                     processed.GetWidth(), processed.GetHeight());
      ApplyListedChanges(rows, c, changes, changed[std::size_t(c)]);
    }
  }
  return changed;
}

}  // namespace JpegRepair
