// Which photo comes next when the user browses: the order of the file
// dialog, and the files among which to browse.
#pragma once

#include <platform/cstring.h>

#include <vector>

// The file dialog's order of names: letter case ignored, runs of digits
// compared by their value ("p2" before "p10"); names equal so are ordered
// by their bytes, so the order is total. Deliberately plain: letters
// outside ASCII (Japanese names) go by their UTF-8 bytes, where the dialog
// may follow the locale's collation. Negative, 0 or positive.
int CompareFileNames(const char* a, const char* b);

// The files to browse among from current: the given ones (several files
// opened at once from the file manager) when current is one of them, in the
// order given; otherwise every regular file of current's folder with a
// picture's name (image/image_format.h), in the file dialog's order.
// Deliberately: hidden files (the program's own temporaries) are left out.
std::vector<CString> BrowseCandidates(const CString& current, const std::vector<CString>& given);
