// The backup folder's name as the settings hold it; the backup itself is
// CLumisanDoc::BackupOriginal.
#pragma once

#include <platform/cstring.h>

// The refusal of a backup folder name that names the photograph's own folder.
constexpr const char* kBackupFolderNotice =
    "バックアップするフォルダの名前を入力してください。\r\n"
    "画像と同じフォルダ（空欄や「.」）にはバックアップできません。\r\n";

// False for a backup folder name that, read as a path below the
// photograph's folder, names that folder itself ("", ".", "./", "a/.."):
// the backup would be the photograph. Only the text is judged; a folder
// that is a link back is caught when the backup is made.
bool IsUsableBackupFolderName(const CString& name);
