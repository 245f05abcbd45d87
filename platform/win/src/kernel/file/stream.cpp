// C run-time streams on DOS paths: the C library's own FILE objects over a cookie that reads and
// writes one DOS handle, with the DOS text-mode rules. The FILE is unbuffered so that the cookie's
// position is the file's byte offset (ftell in text mode gives the offset in the file).
//
// Known gap: after ungetc of a character other than the one just read, ftell counts it as one byte.
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "dosrt.h"
#include "kernel/file/file_table.h"
#include "kernel/path/path_internal.h"

using namespace win::dos;
using namespace win::dos::detail;

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kBufferBytes = 4096;

struct Cookie {
  int handle = -1;
  uint64_t serial = 0;
  bool text = true;
  bool append = false;
  FILE* file = nullptr;
  uint64_t pos = 0;       // byte offset of the next byte in the file
  unsigned last_raw = 1;  // file bytes behind the last character handed out (2 for CRLF)
  std::string buf;        // file bytes from buf_start
  uint64_t buf_start = 0;
};

std::map<FILE*, Cookie*>& streams() {
  static std::map<FILE*, Cookie*> s;
  return s;
}

// The byte at a file offset: 0-255, -1 at the end, -2 on a read error.
int byte_at(Cookie& c, OpenEntry& e, uint64_t at) {
  if (at < c.buf_start || at >= c.buf_start + c.buf.size()) {
    c.buf.resize(kBufferBytes);
    auto got = e.file->read_at(at, c.buf.data(), c.buf.size());
    if (!got) {
      c.buf.clear();
      return -2;
    }
    c.buf.resize(*got);
    c.buf_start = at;
    if (c.buf.empty()) return -1;
  }
  return uint8_t(c.buf[at - c.buf_start]);
}

ssize_t cookie_read(void* cookie, char* out, size_t n) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  OpenEntry* e = entry(c.handle, c.serial);
  if (!e || e->access == kAccessWrite) {
    errno = EBADF;
    return -1;
  }
  size_t made = 0;
  while (made < n) {
    int b = byte_at(c, *e, c.pos);
    if (b == -2) {
      if (made) break;
      errno = EIO;
      return -1;
    }
    if (b < 0) break;
    if (c.text) {
      if (b == kCtrlZ) break;
      if (b == '\r' && byte_at(c, *e, c.pos + 1) == '\n') {
        out[made++] = '\n';
        c.pos += 2;
        c.last_raw = 2;
        continue;
      }
    }
    out[made++] = char(b);
    c.pos += 1;
    c.last_raw = 1;
  }
  return ssize_t(made);
}

ssize_t cookie_write(void* cookie, const char* in, size_t n) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  OpenEntry* e = entry(c.handle, c.serial);
  if (!e || e->access == kAccessRead) {
    errno = EBADF;
    return -1;
  }
  c.buf.clear();
  if (c.append) {
    auto size = e->file->size();
    if (!size) {
      errno = EIO;
      return -1;
    }
    c.pos = *size;
  }
  std::string bytes;
  if (c.text) {
    bytes.reserve(n + n / 16);
    for (size_t i = 0; i < n; ++i) {
      if (in[i] == '\n') bytes += '\r';
      bytes += in[i];
    }
  } else {
    bytes.assign(in, n);
  }
  if (win::Status s = e->file->write_at(c.pos, bytes.data(), bytes.size()); !s) {
    errno = s.error() == win::Error::NoSpace ? ENOSPC : EIO;
    return -1;
  }
  c.pos += bytes.size();
  return ssize_t(n);
}

int cookie_seek(void* cookie, off64_t* offset, int whence) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  OpenEntry* e = entry(c.handle, c.serial);
  if (!e) {
    errno = EBADF;
    return -1;
  }
  int64_t base = 0;
  int64_t delta = *offset;
  if (whence == SEEK_CUR) {
    base = int64_t(c.pos);
    // The C library steps back over characters it holds: the last one may stand for a CRLF.
    if (delta < 0) delta -= int64_t(c.last_raw) - 1;
  } else if (whence == SEEK_END) {
    auto size = e->file->size();
    if (!size) {
      errno = EIO;
      return -1;
    }
    base = int64_t(*size);
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  int64_t to = base + delta;
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  c.pos = uint64_t(to);
  c.last_raw = 1;
  *offset = to;
  return 0;
}

int cookie_close(void* cookie) {
  Cookie* c = static_cast<Cookie*>(cookie);
  if (entry(c->handle, c->serial)) close_file(c->handle);
  streams().erase(c->file);
  delete c;
  return 0;
}

Cookie* ours(FILE* f) {
  auto it = streams().find(f);
  return it == streams().end() ? nullptr : it->second;
}

}  // namespace

FILE* vok_dos_fopen(const char* path, const char* mode) {
  if (!path || !mode || !std::strchr("rwa", mode[0]) || !mode[0]) {
    dos_errno = 19;
    return nullptr;
  }
  bool plus = false, binary = false, text = false;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+' && !plus) plus = true;
    else if (*m == 'b' && !binary && !text) binary = true;
    else if (*m == 't' && !binary && !text) text = true;
    else {
      dos_errno = 19;
      return nullptr;
    }
  }
  ResolveResult r = resolve(path);
  if (!r.ok()) {
    dos_errno = r.dos_error;
    return nullptr;
  }
  char kind = mode[0];
  unsigned access = plus ? kAccessReadWrite : kind == 'r' ? kAccessRead : kAccessWrite;
  OpenMode open_mode = kind == 'r' ? OpenMode::Existing : kind == 'w' ? OpenMode::Truncate
                                                                      : OpenMode::Keep;
  uint16_t err = 0;
  int h = open_file(r.path, access, kShareCompat, open_mode, err);
  if (h < 0) {
    dos_errno = err == ERR_SHARING_VIOLATION ? int(ERR_ACCESS_DENIED) : int(err);
    return nullptr;
  }
  OpenEntry* e = entry(h);
  auto* c = new Cookie;
  c->handle = h;
  c->serial = e->serial;
  c->text = !binary;
  c->append = kind == 'a';
  if (c->text && c->append) {
    auto size = e->file->size();
    char last = 0;
    if (size && *size > 0) {
      auto got = e->file->read_at(*size - 1, &last, 1);
      if (got && *got == 1 && last == kCtrlZ) (void)e->file->truncate(*size - 1);
    }
  }
  cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
  const char* libc_mode = access == kAccessRead ? "r" : access == kAccessWrite ? "w" : "r+";
  FILE* f = fopencookie(c, libc_mode, io);
  if (!f) {
    close_file(h);
    delete c;
    dos_errno = 8;
    return nullptr;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  c->file = f;
  streams()[f] = c;
  return f;
}

long vok_dos_ftell(FILE* f) {
  Cookie* c = ours(f);
  if (!c) return f ? std::ftell(f) : -1;
  if (!entry(c->handle, c->serial)) return -1;
  // No fflush: on a reading stream it would give back what the C library holds.
  // Characters the C library holds back (ungetc): the last one handed out stands for its file bytes.
  long pending = long(f->_IO_read_end - f->_IO_read_ptr);
  if (pending < 0) pending = 0;
  long back = pending == 0 ? 0 : long(c->last_raw) + (pending - 1);
  long pos = long(c->pos) - back;
  return pos < 0 ? 0 : pos;
}

int vok_dos_fseek(FILE* f, long offset, int whence) {
  Cookie* c = ours(f);
  if (!c) return f ? std::fseek(f, offset, whence) : -1;
  if (whence == SEEK_CUR) {
    long here = vok_dos_ftell(f);
    if (here < 0) return -1;
    offset += here;
    whence = SEEK_SET;
  }
  if (whence != SEEK_SET && whence != SEEK_END) return -1;
  if (whence == SEEK_SET && offset < 0) return -1;
  return std::fseek(f, offset, whence);
}

void vok_dos_rewind(FILE* f) {
  if (!f) return;
  (void)vok_dos_fseek(f, 0, SEEK_SET);
  std::clearerr(f);
}
