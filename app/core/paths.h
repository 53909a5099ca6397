// The program's folders and small path helpers. Paths are UTF-8 and use '/'.
#pragma once

#include <platform/cstring.h>

#include <string>

// The program's own folder (defect maps, temporary rotations): LUMISAN_HOME
// when set; otherwise the per-user data folder $XDG_DATA_HOME/Lumisan
// (~/.local/share/Lumisan when XDG_DATA_HOME is unset, empty or relative),
// created when missing. Never the executable's folder, which a rebuild or a
// package update may wipe. No trailing separator; empty only when the user
// has no home folder at all.
CString ProgramFolder();

// True when ProgramFolder() is the per-user data folder, not one that
// LUMISAN_HOME names.
bool IsProgramFolderPerUser();

// The folder holding the running executable, without a trailing separator;
// empty when it cannot be found.
CString ExecutableFolder();

// folder + "/" + name, without doubling a separator at the join; either part
// may be empty.
CString JoinPath(const CString& folder, const CString& name);

// True when path ends in suffix, ASCII letter case ignored.
bool EndsWithNoCase(const CString& path, const char* suffix);

// The last path component ("a/b/c.jpg" -> "c.jpg") and everything before the
// last separator ("a/b/c.jpg" -> "a/b"; "c.jpg" -> "."; "/c.jpg" -> "/").
CString FileNamePart(const CString& path);
CString FolderPart(const CString& path);

// A private per-user temporary folder for files of fixed names such as
// "_cpexif.tmp": $XDG_RUNTIME_DIR/lumisan when that variable names a folder
// of ours, otherwise $TMPDIR (default /tmp)/lumisan-<uid>. It is created with
// mode 0700; an existing one must be a real folder (not a symlink) owned by
// this user with no access for others, or it is refused. Returns the folder,
// or an empty text with the reason in *reason (when given) on failure.
CString PrivateTempFolder(std::string* reason = nullptr);
