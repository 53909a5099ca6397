/*
 * Walks the name part by part, counting folders down and up; the name is usable if the walk ever
 * climbs above the photograph's folder or ends below it.
 */
#include "document/backup_folder.h"

#include <algorithm>
#include <string>

bool IsUsableBackupFolderName(const CString& name) {
  int depth = 0;  // folders below the photograph's; below 0 is above it
  // Remembered for the whole walk: "../a" ends at depth 0 but has left the folder.
  bool above = false;
  const std::string text = name.str();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) above = true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return above || depth > 0;
}
