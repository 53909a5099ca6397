// A file system for tests that fails the way a real disk does: the temporary
// cannot be created, the disk fills, flushing or the final rename fails.
// While a CFileFaultScope is alive every CAtomicFileWriter in the process
// writes through it, so a test can drive any save path into those failures.
#pragma once

#include "core/file_io.h"

#include <cerrno>
#include <cstddef>
#include <map>
#include <string>

struct FileFaultPlan {
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  bool failOpen = false;                   // the temporary cannot be created (EACCES)
  std::size_t diskFullAfterBytes = kNever; // per file: writes beyond this fail (ENOSPC)
  bool failSync = false;                   // flushing to disk fails (EIO)
  bool failRename = false;                 // the final rename fails (EXDEV)
  int onlyWriter = 0;                      // 0: every writer obeys; N: only the Nth one
  int writersOpened = 0;                   // counted as the writers create their temporaries
};

class CFailingFileSystem : public CFileSystem {
 public:
  explicit CFailingFileSystem(FileFaultPlan& plan) : m_plan(plan) {}

  int CreateTemporary(const std::string& folder, const std::string& tail, std::string& path) override {
    ++m_plan.writersOpened;
    const bool obeys = m_plan.onlyWriter == 0 || m_plan.onlyWriter == m_plan.writersOpened;
    if (obeys && m_plan.failOpen) return Refuse(EACCES);
    const int fd = CFileSystem::CreateTemporary(folder, tail, path);
    if (fd >= 0) {
      m_files[fd] = {obeys, 0};
      m_temporaries[path] = obeys;
    }
    return fd;
  }

  ssize_t Write(int fd, const void* data, std::size_t size) override {
    const auto file = m_files.find(fd);
    if (file == m_files.end() || !file->second.obeys || m_plan.diskFullAfterBytes == FileFaultPlan::kNever)
      return CFileSystem::Write(fd, data, size);
    std::size_t& written = file->second.written;
    const std::size_t room = m_plan.diskFullAfterBytes > written ? m_plan.diskFullAfterBytes - written : 0;
    if (room == 0) return Refuse(ENOSPC);
    const ssize_t n = CFileSystem::Write(fd, data, size < room ? size : room);
    if (n > 0) written += static_cast<std::size_t>(n);
    return n;
  }

  int Sync(int fd) override {
    const auto file = m_files.find(fd);
    if (file != m_files.end() && file->second.obeys && m_plan.failSync) return Refuse(EIO);
    return CFileSystem::Sync(fd);
  }

  int Rename(const char* from, const char* to) override {
    return Lands(from) ? CFileSystem::Rename(from, to) : Refuse(EXDEV);
  }
  int RenameNoReplace(const char* from, const char* to) override {
    return Lands(from) ? CFileSystem::RenameNoReplace(from, to) : Refuse(EXDEV);
  }

 private:
  struct OpenFile {
    bool obeys;
    std::size_t written;
  };
  static int Refuse(int error) {
    errno = error;
    return -1;
  }
  bool Lands(const std::string& temporary) const {
    const auto file = m_temporaries.find(temporary);
    return file == m_temporaries.end() || !file->second || !m_plan.failRename;
  }

  FileFaultPlan& m_plan;
  std::map<int, OpenFile> m_files;  // by descriptor; a reused one starts afresh
  std::map<std::string, bool> m_temporaries;  // by path: whether it obeys the plan
};

// Makes every writer use a failing file system with this plan until the
// scope ends.
class CFileFaultScope {
 public:
  explicit CFileFaultScope(FileFaultPlan& plan) : m_files(plan), m_installed(&m_files) {}

 private:
  CFailingFileSystem m_files;
  CFileSystemScope m_installed;
};
