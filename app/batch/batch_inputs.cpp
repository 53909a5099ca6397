/*
 * Expands the operands into a flat list of files. Each candidate goes through Add, which checks it
 * with stat and compares it with one set of device and inode numbers kept across all operands, so
 * repeats are caught whichever way they are reached.
 */
#include "batch/batch_inputs.h"

#include "batch/batch_texts.h"
#include "core/paths.h"
#include "image/image_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

void Add(std::vector<BatchInput>& inputs, std::set<FileId>& seen, const CString& path) {
  struct stat st {};
  if (::stat(path, &st) != 0) {
    inputs.push_back({path, Say(BatchText::NoSuchFile)});
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    inputs.push_back({path, Say(BatchText::NotARegularFile)});
    return;
  }
  // stat follows links, so a symbolic link has the identity of its target; the first path given
  // for a file is the one kept.
  if (!seen.insert({st.st_dev, st.st_ino}).second) return;
  inputs.push_back({path, {}});
}

}  // namespace

bool IsPictureName(const CString& name) {
  if (name.IsEmpty() || name.GetAt(0) == '.') return false;
  return IsPictureFileName(name);
}

std::vector<BatchInput> CollectInputs(const std::vector<CString>& operands) {
  std::vector<BatchInput> inputs;
  std::set<FileId> seen;
  for (const CString& operand : operands) {
    std::error_code error;
    if (!std::filesystem::is_directory(operand.str(), error)) {
      Add(inputs, seen, operand);
      continue;
    }
    std::vector<CString> names;
    for (std::filesystem::directory_iterator it(operand.str(), error), end; !error && it != end;
         it.increment(error)) {
      const CString name(it->path().filename().string());
      std::error_code typeError;
      if (IsPictureName(name) && it->is_regular_file(typeError)) names.push_back(name);
    }
    // A folder that fails partway contributes none of its names, just one entry with the reason.
    if (error) {
      inputs.push_back({operand, Say(BatchText::FolderUnreadable, {error.message()})});
      continue;
    }
    std::sort(names.begin(), names.end());
    for (const CString& name : names) Add(inputs, seen, JoinPath(operand, name));
  }
  return inputs;
}
