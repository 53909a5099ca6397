// The block repair's arithmetic, apart from the library's input and output:
// where two pictures differ, and what that difference does to the DCT
// coefficients of each 8 x 8 block of each component. Nothing here calls
// libjpeg; it uses the library's types for coefficients and tables only.
// Keep the colour weights in step with the library's RGB -> YCbCr
// conversion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

class CDib32;

namespace JpegRepair {

// One component of the picture as the library samples it.
struct ComponentGrid {
  int component;         // 0 Y (or grey), 1 Cb, 2 Cr
  int pixelsPerSampleX;  // max_h_samp_factor / h_samp_factor
  int pixelsPerSampleY;
};

// What one component's blocks are and which quantization table they use,
// copied out of the library's state (which changes as it reads).
struct ComponentLayout {
  ComponentGrid grid;
  long blocksPerRow;
  JQUANT_TBL table;
};

// A changed pixel: top-down coordinates, processed - original per channel.
struct ChangedPixel {
  int x, y;
  int red, green, blue;
};

// Where two pictures of one size differ: which 8 x 8 pixel tiles, and,
// while they are few (a sixteenth of the pixels), the changed pixels
// themselves, so that the blocks can be recomputed without reading the
// pictures again at random places. Tiles and rows count from the top.
class ChangedTiles {
 public:
  ChangedTiles(const CDib32& original, const CDib32& processed);
  // Built a row at a time (top-down, rows of width pixels), for an original
  // that is decoded as it is compared and never held whole.
  ChangedTiles(int width, int height);
  void AddRow(int y, const std::uint32_t* originalRow, const std::uint32_t* processedRow);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Any changed tile in columns [column, column + columns) and rows likewise.
  bool Any(int column, int row, int columns, int rows) const;
  // The changed pixels in scan order; only when Listed(): a picture that
  // changed almost everywhere is not listed.
  bool Listed() const { return m_listed; }
  const std::vector<ChangedPixel>& Pixels() const { return m_pixels; }

 private:
  int m_columns, m_rows;
  int m_width = 0, m_height = 0;
  std::size_t m_listLimit = 0;
  std::vector<std::uint8_t> m_flags;
  bool m_listed = true;
  std::vector<ChangedPixel> m_pixels;
};

// One component's changed blocks worked out from the list of changed pixels
// alone, without the coefficients, so that it can run while they are read.
struct ComponentChanges {
  JQUANT_TBL table;            // the one the changes are quantized with
  std::vector<long> blocks;    // block row * blocks per row + block column, ascending
  std::vector<JCOEF> changes;  // DCTSIZE2 for each block, natural order
};

// Where the pictures differ and, when the changed pixels are listed, every
// component's changed blocks: pixels and tables are all this needs.
struct ChangeSurvey {
  ChangedTiles tiles;
  std::vector<ComponentChanges> components;  // one per layout, listed pictures only

  ChangeSurvey(const CDib32& original, const CDib32& processed, const std::vector<ComponentLayout>& layouts);
  ChangeSurvey(ChangedTiles found, const std::vector<ComponentLayout>& layouts);
};

// Every real block row of every component, as pointers into coefficient
// arrays that someone else owns (the library's, while its reader lives).
struct BlockRows {
  std::vector<std::vector<JBLOCKROW>> rows;  // [component][block row]
  std::vector<long> width, height;           // in blocks, per component

  JCOEF* Block(int c, long index) const {
    const std::size_t component = std::size_t(c);
    return rows[component][std::size_t(index / width[component])][index % width[component]];
  }
};

// Recomputes every block of every component that holds a changed pixel, in
// place: the block's coefficients plus the quantized DCT of the difference
// processed - original in that component, within what baseline coding can
// carry. layouts hold the tables the blocks use; a change the survey worked
// out with another table is worked out again. Returns, per component, the
// blocks whose coefficients changed (row * width + column, ascending).
// original is read only when the survey did not list the changed pixels;
// it may be null otherwise.
std::vector<std::vector<long>> RepairBlocks(const std::vector<ComponentLayout>& layouts, const BlockRows& rows,
                                            const CDib32* original, const CDib32& processed,
                                            const ChangeSurvey& survey);

}  // namespace JpegRepair
