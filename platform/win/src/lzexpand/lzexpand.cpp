// LZEXPAND over the DOS handles of OpenFile. An LZ handle reads its whole compressed file when it
// is made and expands it on first use; the expanded bytes stay in memory while the handle lives.
#include "win/lzexpand.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "winplat/log.h"
#include "winplat/lzexpand.h"

namespace win {
namespace {

constexpr int lz_first = 400;
constexpr int lz_count = 16;

struct LzFile {
  HFILE dos = HFILE_ERROR;
  std::vector<uint8_t> compressed;
  std::optional<int> status;  // set once expanded: 0 or an LZERROR_ code
  std::vector<uint8_t> expanded;
  size_t position = 0;
};

std::array<std::unique_ptr<LzFile>, lz_count>& table() {
  static std::array<std::unique_ptr<LzFile>, lz_count> t;
  return t;
}

LzFile* lz_of(HFILE h) {
  if (h < lz_first || h >= lz_first + lz_count) return nullptr;
  return table()[h - lz_first].get();
}

// Expands on first use; returns 0 or the LZERROR_ code of the file.
int ready(LzFile& f) {
  if (!f.status) f.status = szdd::expand(f.compressed.data(), f.compressed.size(), &f.expanded);
  return *f.status;
}

// Reads the rest of a DOS handle from its position.
bool read_all(HFILE h, std::vector<uint8_t>* out) {
  uint8_t buf[8192];
  for (;;) {
    UINT got = _lread(h, buf, sizeof buf);
    if (got == UINT(HFILE_ERROR)) return false;
    if (got == 0) return true;
    out->insert(out->end(), buf, buf + got);
  }
}

// Makes an LZ handle of an open DOS handle positioned at its start when it carries the signature;
// hf itself when not; an LZERROR_ code on failure (hf then stays open).
HFILE make_lz(HFILE hf) {
  uint8_t head[8];
  UINT got = _lread(hf, head, sizeof head);
  if (got == UINT(HFILE_ERROR)) return LZERROR_BADINHANDLE;
  if (!szdd::has_signature(head, got)) {
    _llseek(hf, 0, 0);
    return hf;
  }
  auto& t = table();
  int slot = 0;
  while (slot < lz_count && t[slot]) ++slot;
  if (slot == lz_count) {
    _llseek(hf, 0, 0);
    return LZERROR_GLOBALLOC;
  }
  auto f = std::make_unique<LzFile>();
  f->dos = hf;
  f->compressed.assign(head, head + got);
  if (!read_all(hf, &f->compressed)) f->status = LZERROR_READ;
  t[slot] = std::move(f);
  return lz_first + slot;
}

}  // namespace

void reset_lzexpand() {
  for (auto& f : table()) {
    if (f) _lclose(f->dos);
    f.reset();
  }
}

}  // namespace win

using namespace win;

HFILE LZOpenFile(LPSTR name, LPOFSTRUCT of, WORD style) {
  HFILE hf = OpenFile(name, of, style);
  WIN_LOG("lzexpand", "LZOpenFile %s %#x -> %d", name ? name : "(null)", style, hf);
  if (hf == HFILE_ERROR) return HFILE_ERROR;
  // Only a plain read is expanded.
  if ((style & 0x0003) != OF_READ ||
      (style & (OF_CREATE | OF_DELETE | OF_EXIST | OF_PARSE)) != 0)
    return hf;
  HFILE r = make_lz(hf);
  if (r < 0) _lclose(hf);
  return r;
}

HFILE LZInit(HFILE hf) {
  if (hf < 0 || lz_of(hf)) return LZERROR_BADINHANDLE;
  if (_llseek(hf, 0, 0) == HFILE_ERROR) return LZERROR_BADINHANDLE;
  return make_lz(hf);
}

LONG LZCopy(HFILE src, HFILE dst) {
  LzFile* f = lz_of(src);
  if (!f && (src < 0 || _llseek(src, 0, 1) == HFILE_ERROR)) return LZERROR_BADINHANDLE;
  if (lz_of(dst) || dst < 0 || _llseek(dst, 0, 1) == HFILE_ERROR) return LZERROR_BADOUTHANDLE;
  std::vector<uint8_t> plain;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  int status = 0;
  if (f) {
    status = ready(*f);
    if (f->position < f->expanded.size()) {
      bytes = f->expanded.data() + f->position;
      count = f->expanded.size() - f->position;
    }
  } else {
    if (!read_all(src, &plain)) return LZERROR_READ;
    bytes = plain.data();
    count = plain.size();
  }
  // A damaged file writes nothing: the caller gets its code and no partial copy reported as done.
  if (status != 0) {
    WIN_LOG("lzexpand", "LZCopy %d: error %d", src, status);
    return status;
  }
  size_t done = 0;
  while (done < count) {
    LONG chunk = LONG(std::min<size_t>(count - done, 0x10000));
    LONG wrote = _hwrite(dst, bytes + done, chunk);
    if (wrote != chunk) return LZERROR_WRITE;
    done += size_t(chunk);
  }
  if (f) f->position += done;
  WIN_LOG("lzexpand", "LZCopy %d -> %d: %zu bytes", src, dst, done);
  return LONG(done);
}

int LZRead(HFILE hf, LPSTR buffer, int cb) {
  LzFile* f = lz_of(hf);
  if (!f) {
    if (hf < 0 || cb < 0) return LZERROR_BADINHANDLE;
    UINT got = _lread(hf, buffer, UINT(cb));
    return got == UINT(HFILE_ERROR) ? LZERROR_READ : int(got);
  }
  if (cb < 0 || (cb > 0 && !buffer)) return LZERROR_BADVALUE;
  if (int status = ready(*f); status != 0) return status;
  size_t n = std::min<size_t>(size_t(cb), f->expanded.size() - std::min(f->position, f->expanded.size()));
  std::copy_n(f->expanded.data() + f->position, n, buffer);
  f->position += n;
  return int(n);
}

LONG LZSeek(HFILE hf, LONG offset, int origin) {
  LzFile* f = lz_of(hf);
  if (!f) {
    if (hf < 0) return LZERROR_BADINHANDLE;
    LONG r = _llseek(hf, offset, origin);
    return r == HFILE_ERROR ? LZERROR_BADVALUE : r;
  }
  if (int status = ready(*f); status != 0) return status;
  int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(f->position)
                 : origin == 2 ? int64_t(f->expanded.size()) : -1;
  if (base < 0) return LZERROR_BADVALUE;
  int64_t to = base + offset;
  if (to < 0 || to > int64_t(f->expanded.size())) return LZERROR_BADVALUE;
  f->position = size_t(to);
  return LONG(to);
}

void LZClose(HFILE hf) {
  if (LzFile* f = lz_of(hf)) {
    _lclose(f->dos);
    table()[hf - lz_first].reset();
    return;
  }
  if (hf >= 0 && hf < lz_first) _lclose(hf);
}
