// PhotoSource: the photograph a picture was loaded from, as a value.
//
// Loading a photograph (CDibProcessor::LoadPhotograph) returns it beside the
// decoded picture: the file's bytes exactly as read, the file's identity on
// disk when it was read, and, when asked for, a copy of the decoded picture
// before any processing. Nothing else keeps it: the view holds the current
// photograph's source, a save (exif/exif_save.h) takes it as an argument
// and, when it wrote over the source, hands back the written file as the new
// source. A dark frame or preview read through CDibProcessor::Load yields no
// source, so it can never stand in for the photograph.
//
// Ownership: bytes are owned by the value (moved, never shared); the
// decoded original is shared and immutable, so copying a source is cheap
// apart from its bytes.
#pragma once

#include "image/image_format.h"

#include <platform/cstring.h>

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class CDib32;

// Which file a path named when it was looked at. Another file renamed over
// the path, or the same file rewritten, gives another identity (the
// modification time is compared to the nanosecond).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::timespec modified{};

  // False (identity unchanged) when path cannot be looked at.
  bool Take(const char* path);
  bool SameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileIdentity& other) const;
};

struct PhotoSource {
  CString path;                      // as opened; empty: no source (nothing to carry, nothing to check)
  ImageFormat format = ImageFormat::Bitmap;  // by the name (image/image_format.h)
  std::vector<std::uint8_t> bytes;   // the whole file as read
  FileIdentity identity;             // taken before the bytes were read
  // The picture as decoded from bytes, before any method ran; kept only
  // when the load was asked to (it costs as much memory as the picture).
  // A save that needs it and finds none decodes bytes again.
  std::shared_ptr<const CDib32> original;
  // The data ended before the picture was complete (the rest is grey).
  bool endedEarly = false;

  bool IsEmpty() const { return path.IsEmpty(); }
  bool IsJpeg() const { return format == ImageFormat::Jpeg; }
  // The file at path is still the one read: same device, inode, size and
  // modification time. False when it is gone.
  bool StillOnDisk() const;
};

// The source of a picture made some other way (tools, tests): path's bytes
// and identity, no decoded original. Empty when path cannot be read.
PhotoSource ReadPhotoSource(const char* path);

// The source's original picture: the kept one, or its bytes decoded again
// exactly as the load decoded them (the same decoder and settings, so the
// same pixels). nullptr for a source that is no JPEG or does not decode.
std::shared_ptr<const CDib32> OriginalOf(const PhotoSource& source);
