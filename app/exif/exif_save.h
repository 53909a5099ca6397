// The save command with the EXIF block: what the main frame's SaveWithExif
// runs when the document saves the picture.
#pragma once

#include <platform/cstring.h>

#include <string>

class CDib32;
class CDibProcessor;

// Encodes picture to destination through the codec (JPEG or bitmap by the
// name, at quality) and, when source is a camera file with an EXIF block,
// carries that block into the new JPEG with DateTime set to the local time
// of saving. source is normally g_csFilePath; empty means no block.
//
// The source's block is read into memory before anything is written, so
// saving over the original keeps its EXIF. The codec writes into a temporary
// file in the destination's folder; the block is merged and the date stamped
// in memory, and the result replaces the destination once, at the end: the
// destination is either the complete new photograph or exactly what it was.
// A destination that is a symbolic link stays one: the file it names is
// what is replaced (created, for a dangling link), with its own mode.
// A copy of the block is left as "_cpexif.tmp" in the private per-user
// temporary folder (skipped when that folder cannot be had).
//
// True when the destination was written; g_bProcessed is then cleared. On
// failure the destination is untouched, g_bProcessed stays set (so the user
// can save again), "Write Error" has been shown (by the codec or here) and
// the reason goes to *failure when given.
bool SaveWithExif(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                  const CString& destination, std::string* failure = nullptr);
