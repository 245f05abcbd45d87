// Printer DCs over the machine file's virtual printers ([Printers] name=driver,port[,dpi][,mono]),
// documents and pages. A page is a white raster of HORZRES x VERTRES (Letter at the printer's dpi,
// 150 by default; 24-bit colour or 1-bit mono); EndDoc writes each page as a PNG into the spool
// folder ([Printers] Spool, else the port when it names a folder, else <run dir>/spool) and keeps
// the last job's pages for tests; [Printers] Command, when set, is run once per page file.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "gdi/internal.h"
#include "winplat/dos_path.h"
#include "winplat/env.h"
#include "winplat/machine.h"
#include "winplat/presenter.h"

namespace win::gdi {

namespace {

struct PrinterConfig {
  std::string name, driver, port;
  int dpi = 150;
  bool mono = false;
};

// Finds the printer by name, ignoring case, and parses its entry afresh on each call. For example
// "drv,out,300,mono" gives driver drv, port out, 300 dpi and 1-bit pages.
std::optional<PrinterConfig> printer_config(const std::string& device) {
  for (const auto& [name, value] : machine().printers) {
    if (strcasecmp(name.c_str(), device.c_str()) != 0) continue;
    PrinterConfig c;
    c.name = name;
    std::vector<std::string> parts;
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ',')) {
      // An item of spaces only ends up empty: the first erase removes it all, and in the second
      // npos + 1 wraps to 0, which is valid on an empty string.
      item.erase(0, item.find_first_not_of(' '));
      item.erase(item.find_last_not_of(' ') + 1);
      parts.push_back(item);
    }
    if (parts.size() > 0) c.driver = parts[0];
    if (parts.size() > 1) c.port = parts[1];
    // Options after the port may come in any order. A word that is not a number reads as 0 and a
    // resolution outside 50 to 1200 is ignored, so both leave the dpi as it was.
    for (size_t i = 2; i < parts.size(); ++i) {
      if (strcasecmp(parts[i].c_str(), "mono") == 0) c.mono = true;
      int v = std::atoi(parts[i].c_str());
      if (v >= 50 && v <= 1200) c.dpi = v;
    }
    return c;
  }
  return std::nullopt;
}

struct PrintGlobals {
  int next_job = 1;
  int inject_end_page = 0;
  std::vector<PrintedPage> pages;
};
PrintGlobals& pg() {
  static PrintGlobals g;
  return g;
}

std::string spool_folder(const PrinterConfig& c) {
  std::string dos = machine().spool_dir;
  // The port is taken for a folder only when it contains a slash of either kind, so a device name
  // such as LPT1: is passed over.
  if (dos.empty() && (c.port.find('\\') != std::string::npos || c.port.find('/') != std::string::npos))
    dos = c.port;
  if (!dos.empty()) {
    auto r = dos::resolve(dos);
    if (r.ok()) return r.path.linux_path;
    WIN_LOG("gdi", "spool folder %s does not resolve", dos.c_str());
  }
  std::string base = machine().run_dir;
  if (base.empty()) {
    const char* t = std::getenv("TMPDIR");
    base = t ? t : "/tmp";
  }
  return base + "/spool";
}

// White is value 1 on a mono page and 0xFFFFFF on a colour one. Any page the job already had is
// discarded.
void new_page(PrintJob& job) {
  job.page = std::make_unique<Surface>(job.width, job.height, job.bpp);
  job.page->fill(job.bpp == 1 ? 1 : 0xFFFFFF);
}

// Gives nullptr for anything but a printer DC with a job, and the printing calls turn that into
// SP_ERROR.
PrintJob* job_of(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc || dc->kind != DcKind::Printer || !dc->job) return nullptr;
  return dc->job.get();
}

// Drops the finished pages and the ink on the current one. The abort procedure stays set, and the
// job number is not given back.
void cancel(PrintJob& job) {
  job.in_doc = job.in_page = false;
  job.pages.clear();
  new_page(job);
}

}  // namespace

bool printer_exists(const std::string& device) { return printer_config(device).has_value(); }

// The DC must already have its job. An unknown printer keeps the job's present dpi and depth.
void setup_printer_job(DCObj& dc) {
  auto c = printer_config(dc.printer_name);
  PrintJob& job = *dc.job;
  if (c) {
    job.dpi = c->dpi;
    job.bpp = c->mono ? 1 : 24;
  }
  // Orientation is read from the old size before it is overwritten. At 300 dpi the page becomes
  // 2550 x 3300, or 3300 x 2550 when it was landscape.
  bool landscape = job.width > job.height;
  job.width = job.dpi * 17 / 2;
  job.height = job.dpi * 11;
  if (landscape) std::swap(job.width, job.height);
}

Surface* printer_page(DCObj& dc) {
  if (!dc.job) return nullptr;
  // The page is made on first use, so a DC can be drawn on before StartDoc(), which then replaces
  // that page.
  if (!dc.job->page) new_page(*dc.job);
  return dc.job->page.get();
}

// A DC without a job is answered from a temporary one, always portrait. handled is needed because
// 0 is also a real answer, as for NUMRESERVED.
int printer_caps(DCObj& dc, int index, bool& handled) {
  PrintJob fallback;
  const PrintJob* job = dc.job.get();
  if (!job) {
    auto c = printer_config(dc.printer_name);
    if (c) {
      fallback.dpi = c->dpi;
      fallback.bpp = c->mono ? 1 : 24;
    }
    fallback.width = fallback.dpi * 17 / 2;
    fallback.height = fallback.dpi * 11;
    job = &fallback;
  }
  handled = true;
  switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return job->width;
    case VERTRES: return job->height;
    // Millimetres, rounded down: 1275 pixels at 150 dpi are 215.9 mm and report 215.
    case HORZSIZE: return int(job->width * 25.4 / job->dpi);
    case VERTSIZE: return int(job->height * 25.4 / job->dpi);
    case LOGPIXELSX:
    case LOGPIXELSY: return job->dpi;
    case BITSPIXEL: return job->bpp;
    case PLANES: return 1;
    case NUMCOLORS: return job->bpp == 1 ? 2 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return job->bpp;
    case ASPECTX:
    case ASPECTY: return job->dpi;
    case ASPECTXY: return int(job->dpi * 1.41421356);
    default: handled = false; return 0;
  }
}

void reset_printing() {
  PrintGlobals& g = pg();
  g.next_job = 1;
  g.inject_end_page = 0;
  g.pages.clear();
}

}  // namespace win::gdi

namespace win {

const std::vector<PrintedPage>& gdi_printed_pages() { return gdi::pg().pages; }
// The code is used up by the next EndPage() made inside a document, whatever its outcome.
void gdi_inject_end_page(int code) { gdi::pg().inject_end_page = code; }

}  // namespace win

using namespace win;
using namespace win::gdi;

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  PrintJob* job = job_of(hdc);
  if (!job) return SP_ERROR;
  job->abort = proc;
  return 1;
}

// Only one document can be open on a DC at a time. The new page throws away whatever was drawn
// before this call.
int StartDoc(HDC hdc, const DOCINFO* info) {
  PrintJob* job = job_of(hdc);
  if (!job || !info || job->in_doc) return SP_ERROR;
  if (should_fail(GdiFail::StartDoc)) return SP_ERROR;
  job->doc_name = info->lpszDocName ? info->lpszDocName : "";
  job->output = info->lpszOutput ? info->lpszOutput : "";
  job->in_doc = true;
  job->pages.clear();
  new_page(*job);
  return pg().next_job++;
}

int StartPage(HDC hdc) {
  PrintJob* job = job_of(hdc);
  if (!job || !job->in_doc) return SP_ERROR;
  job->in_page = true;
  return 1;
}

// Needs an open document but not a StartPage(), which is why the NEWFRAME escape can call it
// directly.
int EndPage(HDC hdc) {
  PrintJob* job = job_of(hdc);
  if (!job || !job->in_doc) return SP_ERROR;
  int injected = pg().inject_end_page;
  pg().inject_end_page = 0;
  // The abort procedure hears of the full disk first. If it returns 0 the job ends with
  // SP_APPABORT; if it agrees to go on, it is asked once more below and the injected code still
  // cancels the job.
  if (injected == SP_OUTOFDISK && job->abort && !job->abort(hdc, SP_OUTOFDISK)) {
    cancel(*job);
    return SP_APPABORT;
  }
  if (job->abort && !job->abort(hdc, 0)) {
    cancel(*job);
    return SP_APPABORT;
  }
  if (injected < 0) {
    cancel(*job);
    return injected;
  }
  PrintedPage p;
  p.width = job->width;
  p.height = job->height;
  p.bpp = job->bpp;
  const Surface& s = *printer_page(*get_dc(hdc));
  p.pixels.reserve(size_t(p.width) * p.height);
  // Pixels are kept as stored values in the page's own depth; EndDoc() converts them to RGB.
  for (int y = 0; y < s.height(); ++y) p.pixels.insert(p.pixels.end(), s.row(y), s.row(y) + s.width());
  job->pages.push_back(std::move(p));
  job->in_page = false;
  new_page(*job);
  return 1;
}

int EndDoc(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  PrintJob* job = job_of(hdc);
  if (!job || !job->in_doc) return SP_ERROR;
  // A page opened with StartPage() and not ended is finished here. If that fails the document is
  // already cancelled, so no file is written and the previous job's pages stay available.
  if (job->in_page) {
    int r = EndPage(hdc);
    if (r < 0) return r;
  }
  auto cfg = printer_config(dc->printer_name);
  std::string folder = cfg ? spool_folder(*cfg) : std::string();
  if (!folder.empty()) (void)env().make_dir(folder);
  int job_id = pg().next_job - 1;
  for (size_t i = 0; i < job->pages.size(); ++i) {
    PrintedPage& p = job->pages[i];
    std::string file = folder + "/job" + std::to_string(job_id) + "_page" + std::to_string(i + 1) + ".png";
    std::vector<uint32_t> rgb(p.pixels.size());
    for (size_t k = 0; k < p.pixels.size(); ++k) {
      COLORREF c = value_to_rgb(p.bpp, p.pixels[k]);
      // COLORREF has red in its low byte while the PNG writer gets red in the high one: pure red
      // 0x0000FF becomes 0xFF0000.
      rgb[k] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
    Status st = write_png_rgb(file, p.width, p.height, rgb.data());
    // A page that cannot be written is logged and skipped. The others are still written, EndDoc()
    // still returns 1, and the page stays in the kept list without a file name.
    if (!st) {
      WIN_LOG("gdi", "EndDoc: %s", st.to_string().c_str());
      continue;
    }
    p.file = file;
    if (!machine().print_command.empty()) {
      std::string cmd = machine().print_command + " '" + file + "'";
      if (std::system(cmd.c_str()) != 0) WIN_LOG("gdi", "print command failed: %s", cmd.c_str());
    }
  }
  pg().pages = std::move(job->pages);
  job->pages.clear();
  job->in_doc = job->in_page = false;
  return 1;
}

int AbortDoc(HDC hdc) {
  PrintJob* job = job_of(hdc);
  if (!job) return SP_ERROR;
  cancel(*job);
  return 1;
}

int Escape(HDC hdc, int escape, int count, LPCSTR in, void* out) {
  (void)out;
  if (!get_dc(hdc)) return 0;
  switch (escape) {
    case QUERYESCSUPPORT: return 0;
    case STARTDOC: {
      // The name is taken as count bytes and needs no terminator; a negative count gives an empty
      // name. The string has to live until StartDoc() returns, as di only points into it.
      std::string name = in ? std::string(in, size_t(std::max(count, 0))) : std::string();
      DOCINFO di{sizeof(DOCINFO), name.c_str(), nullptr};
      return StartDoc(hdc, &di);
    }
    case NEWFRAME: return EndPage(hdc);
    case ENDDOC: return EndDoc(hdc);
    case ABORTDOC: return AbortDoc(hdc);
    // Here in is not text but the address of the abort procedure itself.
    case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    default: return 0;
  }
}
