#include "gdi/internal.h"
namespace win::gdi {
void reset_printing() {}
bool printer_exists(const std::string&) { return false; }
Surface* printer_page(DCObj& dc) { return dc.job && dc.job->page ? dc.job->page.get() : nullptr; }
int printer_caps(DCObj&, int, bool& handled) { handled = false; return 0; }
}
namespace win {
namespace { std::vector<PrintedPage> g_pages; }
const std::vector<PrintedPage>& gdi_printed_pages() { return g_pages; }
void gdi_inject_end_page(int) {}
}
