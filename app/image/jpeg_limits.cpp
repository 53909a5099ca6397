// What one JPEG decode may take, checked in one place between reading the
// header and starting the decompressor.
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include <cstdio>

namespace {

const JpegFile::DecodeLimits* g_lowered = nullptr;

}  // namespace

namespace JpegFile {

DecodeLimits CurrentDecodeLimits() { return g_lowered ? *g_lowered : DecodeLimits{}; }

CDecodeLimitsScope::CDecodeLimitsScope(const DecodeLimits& limits) : m_limits(limits), m_previous(g_lowered) {
  g_lowered = &m_limits;
}
CDecodeLimitsScope::~CDecodeLimitsScope() { g_lowered = m_previous; }

}  // namespace JpegFile

namespace jpeg_internal {

bool Decompressor::ApplyLimits() {
  if (!Run([this] { jpeg_calc_output_dimensions(&info); })) return false;
  const JpegFile::DecodeLimits limits = JpegFile::CurrentDecodeLimits();
  const long long pixels = static_cast<long long>(info.output_width) * info.output_height;
  if (pixels > limits.maxPixels) {
    char reason[JMSG_LENGTH_MAX];
    std::snprintf(reason, sizeof reason, "%u x %u pixels is too large a picture", info.output_width,
                  info.output_height);
    Fail(reason);
    return false;
  }
  // Past this the library asks for backing store, which this build has not,
  // and fails with its own message before allocating.
  info.mem->max_memory_to_use = limits.maxLibraryMemory;
  return true;
}

}  // namespace jpeg_internal
