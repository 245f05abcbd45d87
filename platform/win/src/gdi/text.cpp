#include "gdi/internal.h"
namespace win::gdi {
void reset_fonts() {}
}
namespace win {
namespace { std::vector<DrawnText> g_texts; }
const std::vector<DrawnText>& gdi_drawn_texts() { return g_texts; }
}
