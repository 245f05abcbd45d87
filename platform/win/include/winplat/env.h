// The environment: every file, directory and clock access of the platform goes through one Env, so
// that tests can inject a full disk, a failed write, a crash point or a slow device without touching
// the code under test. Paths here are Linux paths; DOS paths are turned into them by the path service
// before they reach the Env.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winplat/status.h"

namespace win {

// An open file. Positioned reads and writes; the object closes the file when destroyed.
// Not copyable; owned by whoever opened it.
class EnvFile {
 public:
  virtual ~EnvFile() = default;
  EnvFile() = default;
  EnvFile(const EnvFile&) = delete;
  EnvFile& operator=(const EnvFile&) = delete;

  // Reads up to n bytes at offset; returns the count read (0 at or past the end).
  virtual Result<size_t> read_at(uint64_t offset, void* buf, size_t n) = 0;
  // Writes all n bytes at offset, or fails (NoSpace on a full disk, IoError otherwise).
  virtual Status write_at(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Result<uint64_t> size() = 0;
  virtual Status truncate(uint64_t size) = 0;
  // Makes what was written durable (fsync).
  virtual Status sync() = 0;
  // Advisory whole-file lock shared with other processes (flock): exclusive or shared, waiting or
  // failing with Busy at once.
  virtual Status lock(bool exclusive, bool wait) = 0;
  virtual Status unlock() = 0;
  // The Linux path it was opened with.
  virtual const std::string& path() const = 0;
};

struct EnvOpen {
  enum : unsigned {
    Read = 0x1,
    Write = 0x2,
    Create = 0x4,     // create when missing
    Truncate = 0x8,   // empty it on open
    Exclusive = 0x10, // fail with Exists when it is there (with Create)
  };
};

struct EnvFileInfo {
  bool is_dir = false;
  bool is_symlink = false;  // the name itself is a symbolic link
  bool writable = true;     // a write permission bit is set and the calling user may write it
  uint64_t size = 0;
  int64_t mtime_s = 0;      // seconds since 1970, UTC
  uint64_t device = 0;
  uint64_t inode = 0;
};

struct EnvDirEntry {
  std::string name;  // as stored (UTF-8), without "." and ".."
  bool is_dir = false;
  bool is_symlink = false;
};

struct EnvDiskSpace {
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  uint32_t block_size = 512;
};

class Env {
 public:
  virtual ~Env() = default;

  virtual Result<std::unique_ptr<EnvFile>> open(const std::string& path, unsigned flags) = 0;
  virtual Status remove_file(const std::string& path) = 0;
  // Atomic within one file system (rename(2)); replaces an existing target.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status make_dir(const std::string& path) = 0;
  virtual Status remove_dir(const std::string& path) = 0;
  // Follows a final symbolic link for everything but is_symlink.
  virtual Result<EnvFileInfo> stat(const std::string& path) = 0;
  // Entries in byte order of their names.
  virtual Result<std::vector<EnvDirEntry>> list_dir(const std::string& path) = 0;
  // The path with every symbolic link resolved (realpath); NotFound when it does not exist.
  virtual Result<std::string> real_path(const std::string& path) = 0;
  virtual Result<EnvDiskSpace> disk_space(const std::string& path) = 0;
  virtual Status set_writable(const std::string& path, bool writable) = 0;
  // Lets the file's owner run it (the owner's execute bit); the other bits stay.
  virtual Status set_executable(const std::string& path) = 0;

  // Monotonic milliseconds since an arbitrary start; the platform clock is built on it.
  virtual uint64_t monotonic_ms() = 0;
  // Wall time, seconds since 1970 UTC.
  virtual int64_t wall_time_s() = 0;
  // Sleeps (the real environment) or does nothing (a test's).
  virtual void sleep_ms(uint32_t ms) = 0;

  // Reads a whole file; writes one through a temporary file and a rename in the same directory, so a
  // reader never sees half of it.
  Result<std::string> read_file(const std::string& path);
  Status write_file_atomic(const std::string& path, const std::string& contents);
};

// The real environment over POSIX calls.
Env& posix_env();

// The environment every platform component uses: posix_env() unless a test has set another.
Env& env();
// Sets the current environment (nullptr restores posix_env()). The caller keeps ownership and keeps
// the object alive while it is current.
void set_env(Env* e);

// An Env that forwards to another and injects faults; tests configure it through its fields.
class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env& base) : m_base(base) {}

  // Writes fail with NoSpace once this many more bytes have been written (-1: never).
  int64_t space_left_bytes = -1;
  // The Nth next write_at fails with IoError (0: none; 1 = the next one).
  int fail_write_at = 0;
  // Opens of paths containing this text fail with this error (empty: none).
  std::string fail_open_substring;
  Error fail_open_error = Error::IoError;
  // After this many more successful writes, every write and sync fails (a crash point; -1: never).
  int64_t crash_after_writes = -1;
  bool crashed() const { return m_crashed; }

  Result<std::unique_ptr<EnvFile>> open(const std::string& path, unsigned flags) override;
  Status remove_file(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status make_dir(const std::string& path) override;
  Status remove_dir(const std::string& path) override;
  Result<EnvFileInfo> stat(const std::string& path) override;
  Result<std::vector<EnvDirEntry>> list_dir(const std::string& path) override;
  Result<std::string> real_path(const std::string& path) override;
  Result<EnvDiskSpace> disk_space(const std::string& path) override;
  Status set_writable(const std::string& path, bool writable) override;
  Status set_executable(const std::string& path) override;
  uint64_t monotonic_ms() override { return m_base.monotonic_ms(); }
  int64_t wall_time_s() override { return m_base.wall_time_s(); }
  void sleep_ms(uint32_t ms) override { m_base.sleep_ms(ms); }

  // Used by the files FaultEnv opens: decides the fate of one write of n bytes.
  Status before_write(size_t n);

 private:
  Env& m_base;
  bool m_crashed = false;
};

}  // namespace win
