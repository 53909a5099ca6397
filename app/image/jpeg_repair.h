// Saving a processed photograph in its original's own coding, so that the
// repair costs the photograph no generation of JPEG loss where it changed
// nothing.
//
// RepairChangedBlocks works on the original's DCT coefficients: every 8 x 8
// block of every component that holds a changed pixel is recomputed, every
// other block keeps its coefficients exactly. ReencodeLikeSource re-encodes
// the whole picture (for a method that changes every block) with the
// original's quantization tables and chroma sampling instead of a quality
// setting.
//
// Both take the original file as bytes and return the new file as bytes; the
// caller writes it (all or nothing) and looks after the EXIF date. They
// refuse, leaving output empty and saying why, whatever they cannot do
// exactly: the caller then saves the usual way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDib32;

namespace JpegRepair {

// Why a photograph cannot be saved in its own coding.
enum class Refusal {
  None,
  NotJpeg,            // the source is no JPEG file (a bitmap, say)
  OtherSize,          // the picture is not the size of the source
  ArithmeticCoding,   // arithmetic-coded source
  UnsupportedCoding,  // lossless, hierarchical or 12-bit source
  UnsupportedColour,  // neither YCbCr nor greyscale, or an unusual sampling
  DamagedSource,      // the coefficients cannot be read cleanly, or the header holds what no encoder writes
  NoOriginalPixels,   // the decoded original is not at hand
  WriteFailed,        // the library could not write the new file, or it did not read back as meant
};

struct Result {
  Refusal refusal = Refusal::None;
  long blocksReencoded = 0;  // RepairChangedBlocks: blocks whose coefficients changed, all components
  long blocksTotal = 0;      // blocks of the whole file
  std::string reason;        // a refusal's detail, for logs and tests

  bool ok() const { return refusal == Refusal::None; }
};

// The original source file's bytes, its picture as this program decoded it
// (decodedOriginal) and the processed picture, both CDib32 of the source's
// size. A block is recomputed when any pixel of its footprint differs
// between the two pictures (with 4:2:0 sampling one pixel touches one luma
// block and the two chroma blocks of its 16 x 16 unit). The recomputed
// block is the original's coefficients plus the quantized DCT of the
// difference processed - original in that component: untouched image
// content keeps its exact coefficients wherever the change rounds to zero,
// and the original's decoder rounding and clamping are not quantized a
// second time. The new file keeps the source's quantization and Huffman
// tables, its restart interval and every APP and COM segment in order (the
// multi-picture index too); it ends with the picture's end marker: what the
// source holds behind it (appended previews) is the caller's to carry,
// since its offsets depend on the new picture's length.
//
// The source's Huffman tables are kept only when they hold a code for every
// symbol the new file needs (an optimised table has codes only for what its
// own picture used; a changed block also changes the DC difference of the
// block coded after it) and the picture grows by no more than 1 % with them
// (else fitted ones, when they are smaller); otherwise, and for a source of
// several scans, tables fitted to the new coefficients are written
// (progressive sources always get a progressive file with fitted tables).
// Before the result is
// returned it is read back, entropy decoding only, and every block of every
// component compared with what was meant: any difference is refused
// (WriteFailed), so that a fault anywhere before can only cost the mode.
// A sequential file is read back by a reader of the repair's own
// (image/jpeg_readback_p.h) on a helper thread while the library writes it;
// a progressive one by the library once written.
//
// Deliberate refusals (DamagedSource): any warning of the library while it
// reads the scans (the scans are read on its careful path, which notices a
// bit pattern that is no code; its fast path reads one as a zero without a
// word), a component no scan carries, and header values no encoder writes
// (a quantization step of 0, a table number beyond the four slots).
// While the library decodes the coefficients, the pictures are compared and
// the changed blocks' new coefficients worked out on one helper thread
// (unless WorkerThreads() is 1), holding 128 bytes per changed block until
// they are added; the file is the same either way.
//
// processed is whatever the method made: a repair that rebuilds the blocks
// it touches from an estimate of its own passes that estimate, and every
// block holding a pixel it differs in follows it, however many pixels of
// the block that are.
Result RepairChangedBlocks(const std::vector<std::uint8_t>& source, const CDib32& decodedOriginal,
                           const CDib32& processed, std::vector<std::uint8_t>& output);

// The same repair, and the same file, without the decoded original at hand:
// source is decoded again a few rows at a time while its coefficients are
// read, and each row compared as it comes, so that no second picture is
// held. Only a picture changed in more than a sixteenth of its pixels
// decodes the original whole (as the repair then reads it at random).
Result RepairChangedBlocks(const std::vector<std::uint8_t>& source, const CDib32& processed,
                           std::vector<std::uint8_t>& output);

// Encodes processed with the source's quantization tables, component
// sampling, restart interval and JFIF density, and the standard Huffman
// tables (one pass, as the usual save); progressive, with fitted tables,
// when the source is. The result holds only the encoder's JFIF header,
// and that only when the source has one: the caller carries the metadata.
// The header is checked as for RepairChangedBlocks (a quantization step of 0
// would divide by zero in the encoder), and steps above 8191, which the
// library's encoder cannot divide by, are refused (UnsupportedCoding); the
// scans are not read.
Result ReencodeLikeSource(const std::vector<std::uint8_t>& source, const CDib32& processed,
                          std::vector<std::uint8_t>& output);

}  // namespace JpegRepair
