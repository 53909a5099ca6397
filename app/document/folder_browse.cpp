/*
 * Builds the list of files to step through and puts it in an order people expect. BrowseCandidates
 * gathers paths, either the given list untouched or a folder scan, and sorts a scan by name part
 * with CompareFileNames. Neither function keeps state, so each call reads the folder afresh.
 */
#include "document/folder_browse.h"

#include "core/paths.h"
#include "image/image_format.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

int CompareFileNames(const char* a, const char* b) {
  const char* p = a;
  const char* q = b;
  while (*p && *q) {
    if (std::isdigit(static_cast<unsigned char>(*p)) && std::isdigit(static_cast<unsigned char>(*q))) {
      // By value: leading zeros skipped, then the longer run is larger.
      while (*p == '0') ++p;
      while (*q == '0') ++q;
      const char* pe = p;
      const char* qe = q;
      while (std::isdigit(static_cast<unsigned char>(*pe))) ++pe;
      while (std::isdigit(static_cast<unsigned char>(*qe))) ++qe;
      // Comparing lengths avoids converting to a number, so long digit runs cannot overflow: "p2"
      // against "p10" is 1 digit against 2, giving -1.
      if (pe - p != qe - q) return (pe - p) < (qe - q) ? -1 : 1;
      for (; p < pe; ++p, ++q)
        if (*p != *q) return *p < *q ? -1 : 1;
      continue;
    }
    const int cp = std::tolower(static_cast<unsigned char>(*p));
    const int cq = std::tolower(static_cast<unsigned char>(*q));
    if (cp != cq) return cp < cq ? -1 : 1;
    ++p;
    ++q;
  }
  if (*p || *q) return *p ? 1 : -1;
  // Reached by "a01" and "a1", equal by value; the bytes then put "a01" first.
  return std::strcmp(a, b);
}

std::vector<CString> BrowseCandidates(const CString& current, const std::vector<CString>& given) {
  if (std::find(given.begin(), given.end(), current) != given.end()) return given;
  std::vector<CString> files;
  const CString folder = FolderPart(current);
  DIR* dir = ::opendir(folder.IsEmpty() ? "/" : folder.c_str());
  // An unreadable folder still yields the open photo.
  if (!dir) return {current};
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || !IsPictureFileName(entry->d_name)) continue;
    const CString path = JoinPath(folder, entry->d_name);
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts.
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  ::closedir(dir);
  // The open photo itself stays a member even under another name.
  if (std::find(files.begin(), files.end(), current) == files.end()) files.push_back(current);
  std::sort(files.begin(), files.end(), [](const CString& x, const CString& y) {
    return CompareFileNames(FileNamePart(x).c_str(), FileNamePart(y).c_str()) < 0;
  });
  return files;
}
