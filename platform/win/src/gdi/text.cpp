#include <cstring>

#include "gdi/internal.h"
namespace win::gdi {
void reset_fonts() {}
}
namespace win {
namespace { std::vector<DrawnText> g_texts; }
const std::vector<DrawnText>& gdi_drawn_texts() { return g_texts; }
}
using namespace win;
using namespace win::gdi;

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  if (should_fail(GdiFail::Font)) return nullptr;
  auto f = std::make_unique<FontObj>();
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return mk<HFONT>(add_object(std::move(f)));
}

HFONT CreateFont(int height, int width, int esc, int orient, int weight, BYTE italic,
                 BYTE underline, BYTE strike, BYTE charset, BYTE outp, BYTE clipp, BYTE quality,
                 BYTE pitch, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = SHORT(height);
  lf.lfWidth = SHORT(width);
  lf.lfEscapement = SHORT(esc);
  lf.lfOrientation = SHORT(orient);
  lf.lfWeight = SHORT(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = outp;
  lf.lfClipPrecision = clipp;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
