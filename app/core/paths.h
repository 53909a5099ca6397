// The program's folders and small path helpers. Paths are UTF-8 and use '/'.
#pragma once

#include <platform/cstring.h>

#include <string>

// The program's own folder (defect maps, temporary rotations): LUMISAN_HOME
// when set; otherwise the executable's folder when it is writable; otherwise
// $XDG_DATA_HOME/Lumisan (default ~/.local/share/Lumisan), created when
// missing. No trailing separator.
CString ProgramFolder();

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
