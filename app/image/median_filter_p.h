// Internals of the median filter, reachable by tests and benchmarks so that
// every kernel can be checked against the plain full-sort version.
#pragma once

class CDib32;

namespace median_internal {

enum class Kernel { Portable, Avx2, Avx512 };

// Whether this processor can run the kernel.
bool Supported(Kernel kernel);
// The fastest supported kernel, chosen once at run time.
Kernel BestKernel();
// The filter of CDibProcessor::MedianFilter computed with the given kernel
// (which must be supported).
void MedianFilterWith(CDib32& image, Kernel kernel);

}  // namespace median_internal
