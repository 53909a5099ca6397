// The files a batch works on, from the FILE|DIR operands of the command line.
#pragma once

#include <platform/cstring.h>

#include <string>
#include <vector>

struct BatchInput {
  CString path;
  std::string problem;  // why it cannot be processed; empty when it can
};

// The names a folder contributes: the JPEG names of image/image_format.h
// and ".bmp", in any letter case, not hidden.
bool IsPictureName(const CString& name);

// Each FILE as given; each DIR as its picture files (not its subfolders),
// sorted by name. A file named twice, also through a link or a folder, is
// taken once. An operand that does not exist, or is neither a regular file
// nor a folder, is kept with its problem so that the summary lists it.
std::vector<BatchInput> CollectInputs(const std::vector<CString>& operands);
