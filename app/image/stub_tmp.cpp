/*
 * Fixed answers for the picture calls: no file is touched, ReadRgb gives null with a size of 0 x
 * 0, MedianFilter returns true with the picture unchanged, and FreeRgb alone does work, releasing
 * its array with delete[].
 */
#include "image/dib_processor.h"
#include "image/jpeg_file.h"
#include "image/dib32.h"
namespace JpegFile {
BYTE* ReadRgb(const char*, int& w, int& h, float, long) { w = h = 0; return nullptr; }
void FreeRgb(BYTE* b) { delete[] b; }
bool GetDimensions(const char*, int&, int&) { return false; }
bool WriteRgb(const char*, const BYTE*, unsigned, unsigned, bool, int) { return false; }
int RotateFile(int, const char*, const char*) { return 1; }
bool SwapRedBlue(BYTE*, unsigned, unsigned) { return false; }
bool FlipVertically(BYTE*, std::size_t, unsigned) { return false; }
}
bool CDibProcessor::Load(CDib32&, const char*, float) { return false; }
bool CDibProcessor::Save(const CDib32&, const char*, int) { return false; }
bool CDibProcessor::MedianFilter(CDib32&) { return true; }
