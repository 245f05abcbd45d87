/*
 * Compiles a resource script into a list of typed, named binary resources. The preprocessor
 * delivers the complete token list first; Parser then walks it once by recursive descent, with
 * m_pos as the shared cursor. Most statements fill a structure or byte vector from their block and
 * pass the encoded bytes to add(). Strings instead gather in m_strings until the script ends, and
 * an icon or cursor yields two resources, the image and a group that refers to it. The first error
 * is thrown as a CompileError, so a failed run returns no partial output.
 */
#include "compiler.h"

#include <fstream>
#include <map>
#include <sstream>

#include "art.h"
#include "number.h"

namespace rc {

namespace {

// Window and control styles the classic compiler adds for the short control forms.
enum : uint32_t {
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_VISIBLE = 0x10000000,
  // Two bits, one of which is WS_BORDER, so clearing WS_CAPTION with NOT removes the border too.
  WS_CAPTION = 0x00C00000,
  WS_BORDER = 0x00800000,
  WS_VSCROLL = 0x00200000,
  WS_SYSMENU = 0x00080000,
  WS_GROUP = 0x00020000,
  WS_TABSTOP = 0x00010000,
};

// One-byte codes for the predefined window classes. None is zero, so control() can read a zero
// class_byte as "not a predefined class".
enum : uint8_t { CLS_BUTTON = 0x80, CLS_EDIT = 0x81, CLS_STATIC = 0x82, CLS_LISTBOX = 0x83,
                 CLS_SCROLLBAR = 0x84, CLS_COMBOBOX = 0x85 };

// Decides which operands a short control takes: Text reads a text before the id, NoText starts at
// the id, and Icon reads a text but may leave out the size.
enum class ControlForm { Text, NoText, Icon };

// One row of the short-form table; control() turns it into the class, the base style and the
// operand list to parse.
struct ShortControl {
  const char* keyword;
  uint8_t class_byte;
  uint32_t style;  // besides WS_CHILD | WS_VISIBLE
  ControlForm form;
};

// Keywords must be upper case, since same_word folds only the script's side. The low bits of each
// style are specific to the control's class, so 0x1 means something else for CTEXT than for
// LISTBOX.
const ShortControl k_short_controls[] = {
    {"LTEXT", CLS_STATIC, 0x0 | WS_GROUP, ControlForm::Text},
    {"CTEXT", CLS_STATIC, 0x1 | WS_GROUP, ControlForm::Text},
    {"RTEXT", CLS_STATIC, 0x2 | WS_GROUP, ControlForm::Text},
    {"ICON", CLS_STATIC, 0x3, ControlForm::Icon},
    {"PUSHBUTTON", CLS_BUTTON, 0x0 | WS_TABSTOP, ControlForm::Text},
    {"DEFPUSHBUTTON", CLS_BUTTON, 0x1 | WS_TABSTOP, ControlForm::Text},
    {"CHECKBOX", CLS_BUTTON, 0x2 | WS_TABSTOP, ControlForm::Text},
    {"AUTOCHECKBOX", CLS_BUTTON, 0x3 | WS_TABSTOP, ControlForm::Text},
    {"RADIOBUTTON", CLS_BUTTON, 0x4 | WS_TABSTOP, ControlForm::Text},
    {"AUTORADIOBUTTON", CLS_BUTTON, 0x9 | WS_TABSTOP, ControlForm::Text},
    {"GROUPBOX", CLS_BUTTON, 0x7, ControlForm::Text},
    {"EDITTEXT", CLS_EDIT, 0x0 | WS_BORDER | WS_TABSTOP, ControlForm::NoText},
    {"LISTBOX", CLS_LISTBOX, 0x1 | WS_BORDER, ControlForm::NoText},
    {"COMBOBOX", CLS_COMBOBOX, 0x1 | WS_TABSTOP, ControlForm::NoText},
    {"SCROLLBAR", CLS_SCROLLBAR, 0x0, ControlForm::NoText},
};

// Classes that CONTROL may name and that are stored as a byte; other names are kept as text.
const struct { const char* name; uint8_t byte; } k_class_names[] = {
    {"BUTTON", CLS_BUTTON}, {"EDIT", CLS_EDIT}, {"STATIC", CLS_STATIC},
    {"LISTBOX", CLS_LISTBOX}, {"SCROLLBAR", CLS_SCROLLBAR}, {"COMBOBOX", CLS_COMBOBOX}};

// Flags must be nonzero, because menu_options takes 0 as "no option here".
const struct { const char* name; uint16_t flag; } k_menu_options[] = {
    {"GRAYED", 0x0001}, {"INACTIVE", 0x0002}, {"CHECKED", 0x0008},
    {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};

const char* const k_memory_options[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                        "PURE", "IMPURE", "SHARED", "NONSHARED"};

// Folds ASCII and the accented letters of Latin-1, where lower case lies 0x20 above upper case.
// 0xF7 is the division sign and 0xFF has no capital in the set, so both stay as they are.
std::string upper(std::string s) {
  for (char& ch : s) {
    unsigned char c = ch;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = char(c - 0x20);
  }
  return s;
}

// Folds only a; b must already be upper case or the two never match.
bool same_word(const std::string& a, const char* b) { return upper(a) == b; }

// A number during evaluation. 64 bits hold both negative values and the full unsigned 32-bit
// range, leaving the range check to whoever uses the result. is_long is set if any operand was
// long, and rcdata picks the stored width by it.
struct Value {
  int64_t v = 0;
  bool is_long = false;
};

// Holds the token cursor and the resources built so far. The token list must be non-empty and end
// with an End token: peek and next stop at the last token, and the loops find the end of the
// script by its kind.
class Parser {
 public:
  Parser(Preprocessor& pp, std::vector<Token> toks) : m_pp(pp), m_toks(std::move(toks)) {}

  // Moves the result out, so a Parser is good for one run. Strings are encoded last because
  // several STRINGTABLE blocks can contribute to the same group of 16.
  std::vector<Resource> run() {
    while (peek().kind != TokKind::End) statement();
    finish_strings();
    return std::move(m_out);
  }

 private:
  // Tokens.
  const Token& peek(size_t ahead = 0) const {
    size_t i = std::min(m_pos + ahead, m_toks.size() - 1);
    return m_toks[i];
  }
  // The reference stays valid after later calls because m_toks does not change once parsing
  // starts; several callers hold on to it for error positions.
  const Token& next() {
    const Token& t = m_toks[m_pos];
    if (m_pos + 1 < m_toks.size()) ++m_pos;
    return t;
  }
  bool is_word(const Token& t, const char* w) const { return t.kind == TokKind::Ident && same_word(t.text, w); }
  bool is_punct(const Token& t, const char* p) const { return t.kind == TokKind::Punct && t.text == p; }
  std::string describe(const Token& t) const {
    switch (t.kind) {
      case TokKind::End: return "the end of the script";
      case TokKind::String: return "a string";
      default: return "\"" + t.text + "\"";
    }
  }
  [[noreturn]] void fail(const Token& at, const std::string& m) const { throw CompileError(m_pp.pos(at), m); }
  [[noreturn]] void expected(const std::string& what) const {
    fail(peek(), "expected " + what + ", found " + describe(peek()));
  }
  void expect_comma() {
    if (!is_punct(peek(), ",")) expected("','");
    next();
  }
  void skip_comma() {
    if (is_punct(peek(), ",")) next();
  }
  void expect_begin() {
    if (is_word(peek(), "BEGIN") || is_punct(peek(), "{")) {
      next();
      return;
    }
    expected("BEGIN");
  }
  bool at_end_block() const { return is_word(peek(), "END") || is_punct(peek(), "}"); }
  // Memory options are accepted in any number and order, then dropped; they have no effect on the
  // resource.
  void skip_memory_options() {
    for (;;) {
      bool found = false;
      for (const char* w : k_memory_options)
        if (is_word(peek(), w)) found = true;
      if (!found) return;
      next();
    }
  }
  std::string string_token(const char* what) {
    if (peek().kind != TokKind::String) expected(what);
    return next().text;
  }

  // Expressions.
  Value primary() {
    const Token& t = peek();
    if (is_punct(t, "(")) {
      next();
      Value v = or_expr();
      if (!is_punct(peek(), ")")) expected("')'");
      next();
      return v;
    }
    if (is_punct(t, "-")) { next(); Value v = primary(); v.v = -v.v; return v; }
    if (is_punct(t, "+")) { next(); return primary(); }
    // Masked to 32 bits so that the result is the unsigned pattern: ~1 is 0xFFFFFFFE, not -2.
    if (is_punct(t, "~")) { next(); Value v = primary(); v.v = ~v.v & 0xFFFFFFFF; return v; }
    if (t.kind == TokKind::Number) {
      auto n = parse_number(t.text);
      if (!n) fail(t, "bad number \"" + t.text + "\"");
      next();
      return {int64_t(n->value), n->is_long};
    }
    if (t.kind == TokKind::Ident) fail(t, "undefined symbol \"" + t.text + "\"");
    expected("a number");
  }
  // The expression levels call each other from loosest to tightest: |, &, then + and -, then * and
  // /. Each loops over its own operators, which makes them left-associative: 8 / 4 / 2 is 1.
  Value mul_expr() {
    Value v = primary();
    while (is_punct(peek(), "*") || is_punct(peek(), "/")) {
      bool mul = next().text == "*";
      // Remembers the divisor's token, so a division by zero is reported there and not after it.
      const Token& at = peek();
      Value r = primary();
      if (!mul && r.v == 0) fail(at, "division by zero");
      v.v = mul ? v.v * r.v : v.v / r.v;
      v.is_long |= r.is_long;
    }
    return v;
  }
  Value add_expr() {
    Value v = mul_expr();
    while (is_punct(peek(), "+") || is_punct(peek(), "-")) {
      bool add = next().text == "+";
      Value r = mul_expr();
      v.v = add ? v.v + r.v : v.v - r.v;
      v.is_long |= r.is_long;
    }
    return v;
  }
  Value and_expr() {
    Value v = add_expr();
    while (is_punct(peek(), "&")) {
      next();
      Value r = add_expr();
      v.v &= r.v;
      v.is_long |= r.is_long;
    }
    return v;
  }
  Value or_expr() {
    Value v = and_expr();
    while (is_punct(peek(), "|")) {
      next();
      Value r = and_expr();
      v.v |= r.v;
      v.is_long |= r.is_long;
    }
    return v;
  }
  // A signed 16-bit value; unlike word(), it refuses 32768 to 65535.
  int16_t coord() {
    const Token& at = peek();
    Value v = or_expr();
    if (v.v < -32768 || v.v > 32767) fail(at, "coordinate " + std::to_string(v.v) + " out of range");
    return int16_t(v.v);
  }
  // A 16-bit value: -32768 to 65535 (-1 is 0xFFFF).
  uint16_t word(const char* what) {
    const Token& at = peek();
    Value v = or_expr();
    if (v.v < -32768 || v.v > 65535) fail(at, std::string(what) + " " + std::to_string(v.v) + " out of range");
    return uint16_t(v.v);
  }
  uint32_t dword() {
    const Token& at = peek();
    Value v = or_expr();
    if (v.v < -2147483648LL || v.v > 0xFFFFFFFFLL) fail(at, "value out of 32-bit range");
    return uint32_t(v.v);
  }
  // A style: terms joined by |, a term after NOT clears its bits.
  uint32_t style(uint32_t base) {
    uint32_t v = base;
    for (;;) {
      bool clear = false;
      if (is_word(peek(), "NOT")) next(), clear = true;
      const Token& at = peek();
      // Reads with and_expr, not or_expr, so that the | stays for this loop and NOT covers a
      // single term.
      Value t = and_expr();
      if (t.v < -2147483648LL || t.v > 0xFFFFFFFFLL) fail(at, "style out of 32-bit range");
      v = clear ? v & ~uint32_t(t.v) : v | uint32_t(t.v);
      if (!is_punct(peek(), "|")) return v;
      next();
    }
  }

  // Names.
  ResId name(const char* what) {
    const Token& t = peek();
    if (t.kind == TokKind::String || t.kind == TokKind::Ident) {
      std::string n = upper(next().text);
      if (n.empty()) fail(t, std::string("empty ") + what);
      return {true, 0, n};
    }
    Value v = or_expr();
    if (v.v < 1 || v.v > 65535) fail(t, std::string(what) + " " + std::to_string(v.v) + " out of range (1-65535)");
    return ResId::of(uint16_t(v.v));
  }

  // Uniqueness is per type, so a menu and a dialog may share a name. String blocks skip this
  // method: their ids come from map keys and cannot repeat.
  void add(ResId type, ResId name, std::vector<uint8_t> data, const Token& at) {
    for (const Resource& r : m_out)
      if (r.type == type && r.name == name)
        fail(at, "resource " + name.to_string() + " of type " + type.to_string() + " defined twice (first at " +
                     r.pos.file + ":" + std::to_string(r.pos.line) + ")");
    m_out.push_back({type, name, std::move(data), m_pp.pos(at)});
  }

  void statement() {
    // A copy of the first token, passed on so that the finished resource and errors about it carry
    // the position where the statement began.
    const Token start = peek();
    if (is_word(start, "STRINGTABLE")) {
      next();
      string_table();
      return;
    }
    // The name is read before the type, so the type keyword can be checked only afterwards.
    // STRINGTABLE has no name and is therefore handled first.
    ResId id = name("resource name");
    const Token type = peek();
    if (type.kind != TokKind::Ident) expected("a resource type");
    next();
    std::string t = upper(type.text);
    if (t == "DIALOG") dialog(id, start);
    else if (t == "MENU") menu(id, start);
    else if (t == "ACCELERATORS") accelerators(id, start);
    else if (t == "RCDATA") rcdata(id, start);
    else if (t == "BITMAP") bitmap(id, start);
    else if (t == "ICON" || t == "CURSOR") icon(id, start, t == "CURSOR");
    else fail(type, "unknown resource type \"" + type.text + "\"");
  }

  // Only collects; finish_strings does the encoding. The comma after an id is optional, and an id
  // may not repeat even across separate tables.
  void string_table() {
    skip_memory_options();
    expect_begin();
    while (!at_end_block()) {
      const Token at = peek();
      if (at.kind == TokKind::End) expected("END");
      uint16_t id = word("string id");
      skip_comma();
      std::string text = string_token("a string");
      if (text.size() > 255) fail(at, "string " + std::to_string(id) + " is longer than 255 bytes");
      if (m_strings.count(id)) fail(at, "string " + std::to_string(id) + " defined twice");
      m_strings[id] = {text, m_pp.pos(at)};
    }
    next();
  }

  // Strings are stored in blocks of 16, numbered from 1: id 100 goes to block 100 / 16 + 1 = 7,
  // slot 100 % 16 = 4. Slots without a string stay empty.
  void finish_strings() {
    std::map<unsigned, std::string[16]> blocks;
    std::map<unsigned, SourcePos> where;
    for (const auto& [id, entry] : m_strings) {
      blocks[id / 16 + 1][id % 16] = entry.first;
      // m_strings is sorted by id, so a block takes the position of its lowest id, which need not
      // be its first string in the script.
      if (!where.count(id / 16 + 1)) where[id / 16 + 1] = entry.second;
    }
    for (const auto& [block, strings] : blocks)
      m_out.push_back({ResId::of(RT_STRING), ResId::of(uint16_t(block)), encode_string_block(strings), where[block]});
  }

  // Reads the position and size, then the optional clauses in any order, then the controls. If a
  // clause is repeated, the later one wins.
  void dialog(const ResId& id, const Token& at) {
    skip_memory_options();
    Dialog d;
    d.x = coord(); expect_comma();
    d.y = coord(); expect_comma();
    d.cx = coord(); expect_comma();
    d.cy = coord();
    bool have_style = false, have_caption = false, have_font = false;
    for (;;) {
      const Token& t = peek();
      if (is_word(t, "STYLE")) {
        next();
        // Starts from 0, so an explicit STYLE replaces the default style and does not add to it.
        d.style = style(0);
        have_style = true;
      } else if (is_word(t, "CAPTION")) {
        next();
        d.caption = string_token("the caption string");
        have_caption = true;
      } else if (is_word(t, "FONT")) {
        next();
        d.point_size = word("point size");
        expect_comma();
        d.face = string_token("the font face name");
        have_font = true;
      } else if (is_word(t, "CLASS")) {
        next();
        if (peek().kind != TokKind::String && peek().kind != TokKind::Ident) expected("the class name");
        d.class_name = next().text;
      } else if (is_word(t, "MENU")) {
        next();
        d.menu = name("menu name");
      } else {
        break;
      }
    }
    // Done after the loop because STYLE may come after CAPTION or FONT and would otherwise wipe
    // their bits. With a caption and no STYLE the result is 0x80880000 | 0x00C00000 = 0x80C80000.
    if (!have_style) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (have_caption) d.style |= WS_CAPTION;
    if (have_font) d.style |= DS_SETFONT;
    expect_begin();
    while (!at_end_block()) {
      if (peek().kind == TokKind::End) expected("END");
      d.items.push_back(control());
    }
    next();
    if (d.items.size() > 255) fail(at, "a dialog has at most 255 controls");
    add(ResId::of(RT_DIALOG), id, encode_dialog(d), at);
  }

  // The text operand is either a string or a 16-bit number, and text_is_ordinal records which.
  void control_text(DialogItem& item) {
    if (peek().kind == TokKind::String) {
      item.text = next().text;
    } else {
      item.text_is_ordinal = true;
      item.text_ordinal = word("text ordinal");
    }
  }

  // Parses one control. The general CONTROL form gives class and style before the position, while
  // the short forms take the class from the table and have the style last, if at all.
  DialogItem control() {
    const Token kw = peek();
    if (kw.kind != TokKind::Ident) expected("a control");
    next();
    DialogItem item;
    if (same_word(kw.text, "CONTROL")) {
      control_text(item);
      expect_comma();
      item.id = word("control id");
      expect_comma();
      const Token& cls = peek();
      if (cls.kind != TokKind::String && cls.kind != TokKind::Ident) expected("the control's class");
      next();
      for (const auto& c : k_class_names)
        if (upper(cls.text) == c.name) item.class_byte = c.byte;
      // No predefined class matched, so the name is kept as written in the script, without case
      // folding.
      if (!item.class_byte) {
        if (cls.text.empty()) fail(cls, "empty class name");
        item.class_name = cls.text;
      }
      expect_comma();
      item.style = style(WS_CHILD | WS_VISIBLE);
      expect_comma();
      item.x = coord(); expect_comma();
      item.y = coord(); expect_comma();
      item.cx = coord(); expect_comma();
      item.cy = coord();
      return item;
    }
    const ShortControl* sc = nullptr;
    for (const ShortControl& c : k_short_controls)
      if (same_word(kw.text, c.keyword)) sc = &c;
    if (!sc) fail(kw, "unknown control \"" + kw.text + "\"");
    item.class_byte = sc->class_byte;
    if (sc->form != ControlForm::NoText) {
      control_text(item);
      expect_comma();
    }
    item.id = word("control id");
    expect_comma();
    item.x = coord(); expect_comma();
    item.y = coord();
    // Style terms modify this base. EDITTEXT starts at 0x50810000, so "NOT 0x00800000" leaves
    // 0x50010000.
    uint32_t base = WS_CHILD | WS_VISIBLE | sc->style;
    item.style = base;
    if (sc->form == ControlForm::Icon) {
      // ICON text, id, x, y [, cx, cy [, style]]: the size comes from the icon.
      if (is_punct(peek(), ",")) {
        next();
        item.cx = coord(); expect_comma();
        item.cy = coord();
        if (is_punct(peek(), ",")) next(), item.style = style(base);
      }
      return item;
    }
    expect_comma();
    item.cx = coord(); expect_comma();
    item.cy = coord();
    if (is_punct(peek(), ",")) next(), item.style = style(base);
    return item;
  }

  // Collects options until a token that is not one. The comma before an option is optional, and it
  // is consumed only once an option is seen behind it, so a foreign comma stays for the caller.
  uint16_t menu_options() {
    uint16_t flags = 0;
    for (;;) {
      size_t ahead = is_punct(peek(), ",") ? 1 : 0;
      const Token& t = peek(ahead);
      uint16_t f = 0;
      for (const auto& o : k_menu_options)
        if (is_word(t, o.name)) f = o.flag;
      if (!f) return flags;
      if (ahead) next();
      next();
      flags |= f;
    }
  }

  // Parses one BEGIN to END level and calls itself for each POPUP. owner is the token that opened
  // the level and is used only to place the "empty menu" error.
  std::vector<MenuItem> menu_level(const Token& owner) {
    expect_begin();
    std::vector<MenuItem> items;
    while (!at_end_block()) {
      const Token t = peek();
      MenuItem m;
      if (is_word(t, "MENUITEM")) {
        next();
        // A separator takes no text, id or options; the item keeps its default members.
        if (is_word(peek(), "SEPARATOR")) {
          next();
        } else {
          m.text = string_token("the item's text");
          expect_comma();
          m.id = word("menu id");
          m.flags = menu_options();
        }
      } else if (is_word(t, "POPUP")) {
        next();
        m.popup = true;
        m.text = string_token("the pop-up's text");
        m.flags = menu_options();
        // The nested call consumes the pop-up's own END, so this loop goes on with the next
        // sibling.
        m.children = menu_level(t);
      } else {
        expected("MENUITEM, POPUP or END");
      }
      items.push_back(std::move(m));
    }
    next();
    if (items.empty()) fail(owner, "empty menu");
    return items;
  }

  void menu(const ResId& id, const Token& at) {
    skip_memory_options();
    std::vector<MenuItem> items = menu_level(at);
    add(ResId::of(RT_MENU), id, encode_menu(items), at);
  }

  // Parses each entry as key, command id and options. The checks that combine options wait until
  // all are read, because their order is free.
  void accelerators(const ResId& id, const Token& at) {
    skip_memory_options();
    expect_begin();
    std::vector<Accel> entries;
    while (!at_end_block()) {
      const Token ev = peek();
      if (ev.kind == TokKind::End) expected("END");
      Accel a;
      bool is_text = ev.kind == TokKind::String, control_char = false;
      if (is_text) {
        std::string s = next().text;
        if (s.size() == 2 && s[0] == '^') {
          char c = char(toupper((unsigned char)s[1]));
          if (c < 'A' || c > 'Z') fail(ev, "\"^x\" needs a letter");
          // Control characters count from 1 for A, so "^C" gives 'C' - 'A' + 1 = 3; toupper makes
          // "^c" the same.
          a.key = uint16_t(c - 'A' + 1);
          control_char = true;
        } else if (s.size() == 1) {
          a.key = (unsigned char)s[0];
        } else {
          fail(ev, "an accelerator key is one character or \"^x\"");
        }
      } else {
        a.key = word("key");
      }
      expect_comma();
      a.cmd = word("command id");
      // ASCII adds no flag bit, so it needs its own variable for the conflict check, and the loop
      // ends by break instead of on a zero flag.
      bool virtkey = false, ascii = false;
      for (;;) {
        size_t ahead = is_punct(peek(), ",") ? 1 : 0;
        const Token& o = peek(ahead);
        uint8_t flag = 0;
        if (is_word(o, "VIRTKEY")) virtkey = true, flag = 0x01;
        else if (is_word(o, "ASCII")) ascii = true, flag = 0;
        else if (is_word(o, "NOINVERT")) flag = 0x02;
        else if (is_word(o, "SHIFT")) flag = 0x04;
        else if (is_word(o, "CONTROL")) flag = 0x08;
        else if (is_word(o, "ALT")) flag = 0x10;
        else break;
        if (ahead) next();
        next();
        a.flags |= flag;
      }
      if (virtkey && ascii) fail(ev, "an accelerator is VIRTKEY or ASCII, not both");
      if (virtkey && control_char) fail(ev, "\"^x\" is an ASCII accelerator");
      if (!virtkey && (a.flags & (0x04 | 0x08))) fail(ev, "SHIFT and CONTROL need VIRTKEY");
      // A virtual key written as a letter is the upper-case letter's code.
      if (virtkey && is_text && a.key >= 'a' && a.key <= 'z') a.key = uint16_t(a.key - 0x20);
      entries.push_back(a);
    }
    next();
    if (entries.empty()) fail(at, "empty accelerator table");
    add(ResId::of(RT_ACCELERATOR), id, encode_accelerators(entries), at);
  }

  // Reads the whole file as binary, so line ends and zero bytes survive. It also sets m_last_path,
  // which the callers pass to the art functions as the file name for errors.
  std::string read_named_file(const Token& at) {
    std::string path = m_pp.find_file(at.text, at);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // Tests the input stream, which is in a failed state if the open failed. An empty file sets
    // the fail bit on ss instead, so it passes and gives an empty string.
    if (!in) fail(at, "cannot read \"" + path + "\"");
    m_last_path = path;
    return ss.str();
  }

  // The lower-cased extension with its dot: "IMG/Logo.BMP" gives ".bmp". A dot before the last
  // slash belongs to a directory, so "art.d/logo" gives an empty string.
  static std::string extension(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = name.substr(dot);
    for (char& c : e) c = char(tolower((unsigned char)c));
    return e;
  }

  // Takes either one file name, whose bytes become the resource unchanged, or a block of strings
  // and numbers. After the keyword a string always means a file.
  void rcdata(const ResId& id, const Token& at) {
    skip_memory_options();
    std::vector<uint8_t> data;
    if (peek().kind == TokKind::String) {
      const Token f = next();
      std::string bytes = read_named_file(f);
      data.assign(bytes.begin(), bytes.end());
      add(ResId::of(RT_RCDATA), id, std::move(data), at);
      return;
    }
    expect_begin();
    while (!at_end_block()) {
      const Token t = peek();
      if (t.kind == TokKind::End) expected("END");
      if (t.kind == TokKind::String) {
        next();
        // Only the characters are stored; no terminating zero is added, so a script that wants one
        // writes it out.
        data.insert(data.end(), t.text.begin(), t.text.end());
      } else {
        Value v = or_expr();
        if (v.is_long) {
          if (v.v < -2147483648LL || v.v > 0xFFFFFFFFLL) fail(t, "long " + std::to_string(v.v) + " out of range");
          // Low byte first. 1L becomes 01 00 00 00, while a plain 1 becomes 01 00; 1 + 2L is long
          // as well.
          for (int k = 0; k < 4; ++k) data.push_back(uint8_t(uint64_t(v.v) >> (8 * k)));
        } else {
          if (v.v < -32768 || v.v > 65535)
            fail(t, "word " + std::to_string(v.v) + " out of range (write L for a 32-bit value)");
          data.push_back(uint8_t(v.v));
          data.push_back(uint8_t(uint64_t(v.v) >> 8));
        }
      }
      skip_comma();
    }
    next();
    add(ResId::of(RT_RCDATA), id, std::move(data), at);
  }

  // The extension in the script, not the file's content, picks the converter.
  void bitmap(const ResId& id, const Token& at) {
    skip_memory_options();
    if (peek().kind != TokKind::String) expected("the bitmap's file name");
    const Token f = next();
    std::string bytes = read_named_file(f);
    std::string ext = extension(f.text);
    std::vector<uint8_t> dib;
    if (ext == ".pxm")
      dib = bitmap_from_pxm(parse_pxm(bytes, m_last_path), m_last_path);
    else if (ext == ".bmp")
      dib = bitmap_from_bmp(bytes, m_last_path);
    else
      fail(f, "a bitmap comes from a .bmp or .pxm file");
    add(ResId::of(RT_BITMAP), id, std::move(dib), at);
  }

  // Builds the image resource and a one-entry group. The script's name goes to the group; the
  // image gets a running number that the group entry refers to.
  void icon(const ResId& id, const Token& at, bool cursor) {
    skip_memory_options();
    if (peek().kind != TokKind::String) expected(cursor ? "the cursor's file name" : "the icon's file name");
    const Token f = next();
    std::string bytes = read_named_file(f);
    if (extension(f.text) != ".pxm") fail(f, "icons and cursors come from .pxm pixel maps");
    PixelMap map = parse_pxm(bytes, m_last_path);
    // An icon's group entry has one byte each for width and height.
    if (map.width > 255 || map.height > 255) fail(f, "icons and cursors are at most 255 pixels wide and high");
    IconImage img = icon_from_pxm(map, cursor, m_last_path);
    // Incremented before use, so numbers start at 1; icons and cursors count separately because
    // their images are of different types.
    uint16_t ordinal = cursor ? ++m_cursor_images : ++m_icon_images;
    std::vector<uint8_t> image;
    if (cursor) {
      // A cursor image begins with its hot spot as two 16-bit words. They are part of the
      // resource, so the size recorded below includes these four bytes.
      image = {uint8_t(map.hot_x), uint8_t(map.hot_x >> 8), uint8_t(map.hot_y), uint8_t(map.hot_y >> 8)};
    }
    image.insert(image.end(), img.dib.begin(), img.dib.end());
    uint32_t bytes_in_res = uint32_t(image.size());
    // Group header of three words: zero, the kind (1 for icons, 2 for cursors) and the number of
    // images.
    std::vector<uint8_t> group = {0, 0, uint8_t(cursor ? 2 : 1), 0, 1, 0};
    auto put16 = [&](unsigned v) { group.push_back(uint8_t(v)); group.push_back(uint8_t(v >> 8)); };
    if (cursor) {
      put16(unsigned(img.width));
      // Doubled to match the DIB header, which counts the XOR and AND images together.
      put16(unsigned(img.height * 2));
    } else {
      group.push_back(uint8_t(img.width));
      group.push_back(uint8_t(img.height));
      // The colour count has one byte: 1 bit gives 2 and 4 bits give 16, but 256 would not fit and
      // is written as 0.
      group.push_back(uint8_t(img.bpp < 8 ? 1 << img.bpp : 0));
      group.push_back(0);
    }
    put16(1);
    put16(unsigned(img.bpp));
    // The 32-bit size goes out as two words, low word first.
    put16(bytes_in_res & 0xFFFF);
    put16(bytes_in_res >> 16);
    put16(ordinal);
    add(ResId::of(cursor ? RT_CURSOR : RT_ICON), ResId::of(ordinal), std::move(image), at);
    add(ResId::of(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON), id, std::move(group), at);
  }

  // Held by reference, so the preprocessor must outlive the parser; it resolves token positions
  // and file names.
  Preprocessor& m_pp;
  std::vector<Token> m_toks;
  size_t m_pos = 0;
  std::vector<Resource> m_out;
  // Text and position by string id, filled by all string tables and encoded once at the end of
  // run().
  std::map<unsigned, std::pair<std::string, SourcePos>> m_strings;
  uint16_t m_icon_images = 0;
  uint16_t m_cursor_images = 0;
  // Path of the file read last; use it before the next read_named_file call replaces it.
  std::string m_last_path;
};

}  // namespace

CompileOutput compile(const std::string& script_path, const PreprocessOptions& options) {
  Preprocessor pp(options);
  std::vector<Token> toks = pp.run(script_path);
  Parser parser(pp, std::move(toks));
  CompileOutput out;
  out.resources = parser.run();
  // Taken after parsing, because the parser still calls find_file for the files that resources
  // name.
  out.dependencies = pp.dependencies();
  return out;
}

}  // namespace rc
