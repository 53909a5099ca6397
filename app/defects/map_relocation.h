// Defect maps that earlier versions kept beside the executable, where a
// rebuild or a package update deletes them, are moved once into the
// per-user program folder when the program starts.
#pragma once

#include <platform/cstring.h>

#include <vector>

struct MapRelocation {
  CString from;
  CString to;
  std::vector<CString> moved;  // file names, in the order they were moved
  std::vector<CString> left;   // file names whose move was refused or failed
};

// Moves every map file of from (a regular file named by a safe registered
// name and ".ccd", ".Rccd" or ".Lccd") into to. A file whose name is taken in
// to already stays where it is, so a newer registration is never replaced;
// so does one that cannot be moved. Across file systems the original is
// removed only once its copy is complete. Nothing else in from is touched.
MapRelocation MoveMapFiles(const CString& from, const CString& to);

// The start-up's move: from the executable's folder into ProgramFolder().
// Only when that is the per-user folder: a folder that LUMISAN_HOME names
// (tests and scripts point it at their own) takes nothing from elsewhere.
MapRelocation MoveMapsFromExecutableFolder();

// The notice that tells the user where the moved maps went (Japanese, as
// every message of the program); empty when nothing was moved.
CString MapRelocationNotice(const MapRelocation& relocation);
