// Backups of photographs before they are saved over: a copy in a folder
// beside the photograph ("Original" by default), made once and kept.
//
// A backup that is there already is kept, so that saving a photograph again
// and again never replaces its true original with a processed copy. But a
// second photograph that comes to have an earlier one's name (the first was
// deleted, another was copied in) is not an earlier state of the first: its
// original is backed up under a free name ("p (2).jpg") instead. To tell the
// two apart, every save over a photograph leaves a small record beside the
// backups (kBackupRecordName: per file name, the size and a hash of the bytes
// the program wrote last); the photograph on disk is an earlier state of its
// backup when it is what the program wrote, or a backup's own bytes.
#pragma once

#include <cstddef>
#include <string>

// The record beside the backups.
constexpr char kBackupRecordName[] = ".saved-by-lumisan";

struct BackupOutcome {
  enum class Kind {
    Created,       // a copy was made, at path
    AlreadyThere,  // the backup at path is this photograph's: kept
    Failed,        // no backup: failure says why
  };
  Kind kind = Kind::Failed;
  std::string path;
  // Created under a free name, because the backup under the photograph's
  // own name is another photograph's.
  bool underFreeName = false;
  std::string failure;  // Failed: the whole reason, for logs and tests
  std::string cause;    // Failed: the system's words ("No space left on device"), or the reason
};

// Backs photo up into folderName beside it (made when missing, with the
// owner, group and mode of the photograph's folder as far as the process
// may), unless a backup of it is there. Deliberately:
// - only a regular file counts as a backup; a link (dangling or not), a
//   folder or anything else at the backup's name fails the backup, and so
//   does the photograph itself reached under that name (the folder "." or a
//   folder linked back), even a hard link to it;
// - the copy keeps the original's permission bits, times, owner and group
//   (as far as the process may), user.* extended attributes and ACL;
// - it is created so that it can never replace a file: should another
//   process make the backup first, theirs is kept;
// - every call clears the backup folder of temporaries that killed saves
//   left there, even when the backup itself is there already.
BackupOutcome BackUpOriginal(const std::string& photo, const std::string& folderName);

// After a save wrote data over photo: records it beside photo's backups in
// folderName (when that folder exists), so that the next BackUpOriginal
// knows the file as this program's own save. Best effort: a record that
// cannot be written makes the next save back the photograph up once more,
// which loses nothing.
void RememberSavedBytes(const std::string& photo, const std::string& folderName, const void* data,
                        std::size_t size);
