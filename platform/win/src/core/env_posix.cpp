// The real environment over POSIX calls, the current-environment switch and the helpers every Env
// shares.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "winplat/env.h"

namespace win {
namespace {

// Folds errno into the portable error set. ENOTDIR counts as not found because a parent in the
// path is no directory, and EWOULDBLOCK is what a non-waiting flock gives when another holder is
// in the way. Codes without a mapping become IoError with the system's text appended.
Status errno_status(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return Status(Error::NotFound, path);
    case EEXIST:
    case ENOTEMPTY: return Status(Error::Exists, path);
    case EACCES:
    case EPERM:
    case EROFS: return Status(Error::AccessDenied, path);
    case ENOSPC:
    case EDQUOT: return Status(Error::NoSpace, path);
    case EWOULDBLOCK: return Status(Error::Busy, path);
    case ENOMEM: return Status(Error::NoMemory, path);
    case EINVAL: return Status(Error::InvalidArgument, path);
    default: return Status(Error::IoError, path + ": " + std::strerror(err));
  }
}

// Owns the descriptor from construction to destruction. Reads and writes carry explicit offsets
// and leave the descriptor's file position alone, so calls do not depend on each other's order.
class PosixFile final : public EnvFile {
 public:
  PosixFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  ~PosixFile() override { ::close(m_fd); }

  // Repeats short reads until n bytes have arrived or the file ends, so a result below n means end
  // of file, not an error. Reading 100 bytes at offset 950 of a 1000-byte file gets 50, then 0,
  // and returns 50.
  Result<size_t> read_at(uint64_t offset, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(m_fd, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
      if (r < 0) {
        // A signal interrupted the call before any data moved, so the same range is tried again.
        if (errno == EINTR) continue;
        return errno_status(errno, m_path);
      }
      if (r == 0) break;
      done += size_t(r);
    }
    return done;
  }

  // Continues after partial writes, so success means all n bytes were accepted. On an error,
  // earlier parts of the range may already be in the file.
  Status write_at(uint64_t offset, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r =
          ::pwrite(m_fd, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno_status(errno, m_path);
      }
      done += size_t(r);
    }
    return {};
  }

  Result<uint64_t> size() override {
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return errno_status(errno, m_path);
    return uint64_t(st.st_size);
  }

  Status truncate(uint64_t size) override {
    if (::ftruncate(m_fd, off_t(size)) != 0) return errno_status(errno, m_path);
    return {};
  }

  Status sync() override {
    if (::fsync(m_fd) != 0) return errno_status(errno, m_path);
    return {};
  }

  // flock ties the lock to this open file, so a second open of the same path competes for it even
  // within one process. With wait false, a conflicting lock returns Busy at once. Closing the file
  // also drops the lock.
  Status lock(bool exclusive, bool wait) override {
    int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    while (::flock(m_fd, op) != 0) {
      // A signal can end a blocking wait early; the wait simply starts over.
      if (errno == EINTR) continue;
      return errno_status(errno, m_path);
    }
    return {};
  }

  Status unlock() override {
    if (::flock(m_fd, LOCK_UN) != 0) return errno_status(errno, m_path);
    return {};
  }

  const std::string& path() const override { return m_path; }

 private:
  int m_fd;
  std::string m_path;
};

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<EnvFile>> open(const std::string& path, unsigned flags) override {
    int oflags = O_CLOEXEC;
    bool rd = flags & EnvOpen::Read, wr = flags & EnvOpen::Write;
    // Without Write the file opens read-only, even if the caller did not pass Read either.
    oflags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    if (flags & EnvOpen::Create) oflags |= O_CREAT;
    if (flags & EnvOpen::Truncate) oflags |= O_TRUNC;
    if (flags & EnvOpen::Exclusive) oflags |= O_EXCL;
    // 0666 is only the upper limit for a new file's mode; the process umask removes bits from it.
    int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) return errno_status(errno, path);
    struct stat st;
    // POSIX lets a directory be opened read-only, so the type is checked afterwards and the
    // descriptor closed before refusing.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status(Error::AccessDenied, path + " is a directory");
    }
    return std::unique_ptr<EnvFile>(new PosixFile(fd, path));
  }

  Status remove_file(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return errno_status(errno, path);
    return {};
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno_status(errno, from);
    return {};
  }

  Status make_dir(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) return errno_status(errno, path);
    return {};
  }

  Status remove_dir(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) return errno_status(errno, path);
    return {};
  }

  // Looks at the path twice: lstat tells whether it is a link, stat describes what the link leads
  // to. For a link to a directory both is_symlink and is_dir are therefore true.
  Result<EnvFileInfo> stat(const std::string& path) override {
    struct stat lst, st;
    if (::lstat(path.c_str(), &lst) != 0) return errno_status(errno, path);
    EnvFileInfo info;
    info.is_symlink = S_ISLNK(lst.st_mode);
    if (::stat(path.c_str(), &st) != 0) {
      if (!info.is_symlink) return errno_status(errno, path);
      st = lst;  // a dangling link: describe the link itself
    }
    info.is_dir = S_ISDIR(st.st_mode);
    info.size = uint64_t(st.st_size);
    info.mtime_s = int64_t(st.st_mtime);
    info.device = uint64_t(st.st_dev);
    info.inode = uint64_t(st.st_ino);
    // Both tests are needed. access() succeeds for root even when no write bit is set, so the mode
    // bits decide whether the file is marked read-only, and access() decides whether this user may
    // write.
    info.writable = (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
    return info;
  }

  Result<std::vector<EnvDirEntry>> list_dir(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno_status(errno, path);
    std::vector<EnvDirEntry> entries;
    while (struct dirent* d = ::readdir(dir)) {
      if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, "..")) continue;
      EnvDirEntry e;
      e.name = d->d_name;
      std::string full = path + "/" + e.name;
      struct stat lst, st;
      // An entry that vanishes between readdir and lstat is still listed, with its flags left at
      // their defaults. A dangling link is listed as a link and not as a directory.
      if (::lstat(full.c_str(), &lst) == 0) {
        e.is_symlink = S_ISLNK(lst.st_mode);
        e.is_dir = ::stat(full.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) : false;
      }
      entries.push_back(std::move(e));
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting by bytes makes listings repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const EnvDirEntry& a, const EnvDirEntry& b) { return a.name < b.name; });
    return entries;
  }

  // Resolves links and dot parts to an absolute path. The path has to exist, otherwise the call
  // fails.
  Result<std::string> real_path(const std::string& path) override {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return errno_status(errno, path);
    return std::string(buf);
  }

  Result<EnvDiskSpace> disk_space(const std::string& path) override {
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return errno_status(errno, path);
    EnvDiskSpace d;
    // statvfs counts blocks in fragment units, so f_frsize is the right factor, with f_bsize used
    // when it is zero. With 4096-byte units and 1000 blocks the total is 4096000 bytes.
    d.block_size = uint32_t(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    d.total_bytes = uint64_t(vfs.f_blocks) * d.block_size;
    // f_bavail leaves out blocks reserved for privileged users, so this is what an ordinary
    // program can use.
    d.free_bytes = uint64_t(vfs.f_bavail) * d.block_size;
    return d;
  }

  Status set_writable(const std::string& path, bool writable) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno_status(errno, path);
    mode_t mode = st.st_mode & 07777;
    // Clearing removes write permission for everyone, while setting gives it back to the owner
    // alone. Mode 0664 becomes 0444 and then 0644, so a round trip does not restore group write.
    mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    if (::chmod(path.c_str(), mode) != 0) return errno_status(errno, path);
    return {};
  }

  Status set_executable(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno_status(errno, path);
    // Adds execute permission for the owner only and keeps the other bits: 0644 becomes 0744.
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) return errno_status(errno, path);
    return {};
  }

  // Comes from a clock that never steps back when the system time is changed. Its zero point is
  // arbitrary, so only differences between two readings mean anything.
  uint64_t monotonic_ms() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  int64_t wall_time_s() override {
    using namespace std::chrono;
    return int64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  }

  void sleep_ms(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Not owned. Null selects the POSIX environment.
Env* g_current = nullptr;

// A file opened through a FaultEnv: every write asks the FaultEnv first.
class FaultFile final : public EnvFile {
 public:
  // Takes over the base file but only refers to the FaultEnv, which must outlive the files it
  // opened.
  FaultFile(std::unique_ptr<EnvFile> base, FaultEnv& env) : m_base(std::move(base)), m_env(env) {}
  Result<size_t> read_at(uint64_t offset, void* buf, size_t n) override {
    return m_base->read_at(offset, buf, n);
  }
  Status write_at(uint64_t offset, const void* buf, size_t n) override {
    // The check comes before the base write, so a refused write leaves the real file untouched,
    // with no partial data.
    if (Status s = m_env.before_write(n); !s) return s;
    return m_base->write_at(offset, buf, n);
  }
  Result<uint64_t> size() override { return m_base->size(); }
  Status truncate(uint64_t size) override {
    // Truncation and sync respect a crash but do not count as writes for the other injected
    // faults.
    if (m_env.crashed()) return Status(Error::IoError, "crashed");
    return m_base->truncate(size);
  }
  Status sync() override {
    if (m_env.crashed()) return Status(Error::IoError, "crashed");
    return m_base->sync();
  }
  Status lock(bool exclusive, bool wait) override { return m_base->lock(exclusive, wait); }
  Status unlock() override { return m_base->unlock(); }
  const std::string& path() const override { return m_base->path(); }

 private:
  std::unique_ptr<EnvFile> m_base;
  FaultEnv& m_env;
};

}  // namespace

Env& posix_env() {
  static PosixEnv e;
  return e;
}

Env& env() { return g_current ? *g_current : posix_env(); }

// Only the pointer is kept: the object must live until another environment, or null, is set.
void set_env(Env* e) { g_current = e; }

Result<std::string> Env::read_file(const std::string& path) {
  auto f = open(path, EnvOpen::Read);
  if (!f) return f.status();
  auto size = (*f)->size();
  if (!size) return size.status();
  // The buffer is sized from the file's length at this moment. If the file shrinks before the
  // read, the string is cut to what arrived; bytes appended later are not read.
  std::string data(size_t(*size), '\0');
  auto got = (*f)->read_at(0, data.data(), data.size());
  if (!got) return got.status();
  data.resize(*got);
  return data;
}

// Readers of the path see either the old contents or the complete new ones. The temporary sits
// beside the target because rename cannot cross file systems. The calls are virtual, so faults
// injected by a FaultEnv apply here too.
Status Env::write_file_atomic(const std::string& path, const std::string& contents) {
  std::string tmp = path + ".~tmp";
  {
    auto f = open(tmp, EnvOpen::Write | EnvOpen::Create | EnvOpen::Truncate);
    if (!f) return f.status();
    if (Status s = (*f)->write_at(0, contents.data(), contents.size()); !s) {
      // Closes the temporary before it is removed.
      f->reset();
      (void)remove_file(tmp);
      return s;
    }
    // The data is flushed before the rename; otherwise a power loss could leave the new name
    // pointing at incomplete contents.
    if (Status s = (*f)->sync(); !s) {
      f->reset();
      (void)remove_file(tmp);
      return s;
    }
  }
  if (Status s = rename(tmp, path); !s) {
    (void)remove_file(tmp);
    return s;
  }
  return {};
}

// Decides the fate of one write, in a fixed order: crash already reached, numbered failure, disk
// space, crash countdown. A write refused by an earlier rule does not use up the crash countdown.
Status FaultEnv::before_write(size_t n) {
  if (m_crashed) return Status(Error::IoError, "crashed");
  // Counts down to a single failure. With 3, two writes pass this test and the third fails; the
  // counter is then 0, which switches the rule off.
  if (fail_write_at > 0 && --fail_write_at == 0) return Status(Error::IoError, "injected write failure");
  // Negative means unlimited. With 1000 bytes left, a write of 600 leaves 400 and a second one
  // fails. The remainder then drops to 0, so later non-empty writes fail as well.
  if (space_left_bytes >= 0) {
    if (int64_t(n) > space_left_bytes) {
      space_left_bytes = 0;
      return Status(Error::NoSpace, "injected full disk");
    }
    space_left_bytes -= int64_t(n);
  }
  if (crash_after_writes >= 0) {
    // With 2, two writes pass and the third starts the crash, which stays in force for later
    // writes.
    if (crash_after_writes == 0) {
      m_crashed = true;
      return Status(Error::IoError, "crashed");
    }
    --crash_after_writes;
  }
  return {};
}

Result<std::unique_ptr<EnvFile>> FaultEnv::open(const std::string& path, unsigned flags) {
  // An empty substring turns open failures off; without this test it would match every path.
  if (!fail_open_substring.empty() && path.find(fail_open_substring) != std::string::npos)
    return Status(fail_open_error, path);
  auto f = m_base.open(path, flags);
  if (!f) return f.status();
  return std::unique_ptr<EnvFile>(new FaultFile(std::move(*f), *this));
}

Status FaultEnv::remove_file(const std::string& path) {
  if (m_crashed) return Status(Error::IoError, "crashed");
  return m_base.remove_file(path);
}
Status FaultEnv::rename(const std::string& from, const std::string& to) {
  if (m_crashed) return Status(Error::IoError, "crashed");
  return m_base.rename(from, to);
}
Status FaultEnv::make_dir(const std::string& path) { return m_base.make_dir(path); }
Status FaultEnv::remove_dir(const std::string& path) { return m_base.remove_dir(path); }
Result<EnvFileInfo> FaultEnv::stat(const std::string& path) { return m_base.stat(path); }
Result<std::vector<EnvDirEntry>> FaultEnv::list_dir(const std::string& path) {
  return m_base.list_dir(path);
}
Result<std::string> FaultEnv::real_path(const std::string& path) { return m_base.real_path(path); }
Result<EnvDiskSpace> FaultEnv::disk_space(const std::string& path) {
  return m_base.disk_space(path);
}
Status FaultEnv::set_writable(const std::string& path, bool writable) {
  return m_base.set_writable(path, writable);
}

Status FaultEnv::set_executable(const std::string& path) { return m_base.set_executable(path); }

}  // namespace win
