// Saving a batch result so that it keeps the input's file type under the
// input's own name.
#pragma once

#include "exif/exif_save.h"

#include <platform/cstring.h>

#include <string>

class CDib32;
class CDibProcessor;

// The program's save with the EXIF block of source (see exif/exif_save.h),
// writing a JPEG when source is a JPEG by the codec's reading rule (".jpg",
// ".jpe", ".jpeg") and a bitmap otherwise, whatever destination's name says
// to the codec's writing rule (".jpg" and ".tmp" are JPEG, all else
// bitmap). Where the two rules disagree (".jpeg", ".JPE", a bitmap named
// ".tmp") the picture is saved under a name of the right kind in a private
// folder made beside destination, then renamed over it: destination is the
// complete new file or what it was. A destination that exists keeps its
// permission bits; one that is a link keeps it and its target is replaced. False with the reason in *failure on any failure.
// options and report are those of SaveWithExif.
bool SaveKeepingType(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                     const CString& destination, std::string* failure, const SaveOptions& options = {},
                     SaveReport* report = nullptr);
