// The help text, the man pages and the README's table of options against the one table of
// options: the same options in the same spellings, with the same defaults, none left out and
// none added.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/optiontable.h"
#include "world.h"

namespace {

// A file that can't be opened gives an empty string and no error of its own. The tests catch that
// by asserting that they found at least one paragraph or table row.
std::string readsource(const std::string& relative) {
  std::ifstream in(std::string(ZAV_SOURCE_DIR) + "/" + relative);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A last line without a newline still counts, and empty text gives no lines at all, so taking
// element 0 of the result needs text that is not empty.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

// The spellings of options that a text names: "/X" (the letter upper case), "--word", "-x".
std::set<std::string> spellings(const std::string& text) {
  std::set<std::string> out;
  // An option counts only at the start of the text or after a blank, backtick, comma or opening
  // bracket. In "/dev/ttyS0" the second slash follows a letter and is passed over. The index isn't
  // moved past a match, since the characters inside one fail this same test.
  for (size_t i = 0; i < text.size(); i++) {
    if (i > 0 && !std::isspace(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '`' &&
        text[i - 1] != ',' && text[i - 1] != '(') {
      continue;
    }
    if (text[i] == '/' && i + 1 < text.size() && std::strchr("?+-", text[i + 1]) != nullptr) {
      out.insert(text.substr(i, 2));
    } else if (text[i] == '/' && i + 1 < text.size() &&
               std::isalpha(static_cast<unsigned char>(text[i + 1])) &&
               (i + 2 >= text.size() || !std::islower(static_cast<unsigned char>(text[i + 2])) ||
                std::isupper(static_cast<unsigned char>(text[i + 1])))) {
      // A lower-case letter followed by another one is taken for a path, so "/dev" gives nothing
      // while "/Cport_no" gives "/C". What is left is put in upper case to compare with the
      // table's letters.
      out.insert(std::string("/") +
                 static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1]))));
    } else if (text.compare(i, 2, "--") == 0) {
      // The name ends at the first character that is neither a lower-case letter nor a dash, so
      // "--config=path" gives "--config".
      size_t j = i + 2;
      while (j < text.size() &&
             (std::islower(static_cast<unsigned char>(text[j])) || text[j] == '-'))
        j++;
      out.insert(text.substr(i, j - i));
    } else if (text[i] == '-' && i + 1 < text.size() &&
               std::isalpha(static_cast<unsigned char>(text[i + 1])) &&
               (i + 2 >= text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 2])))) {
      // The case is kept here, unlike after a slash: "-V" and "-v" are two spellings.
      out.insert(text.substr(i, 2));
    }
  }
  return out;
}

// A row's spellings as the documents show them.
std::set<std::string> rowspellings(const optionrow& r) {
  std::set<std::string> out;
  // A zero letter or a null name means that the row has no such spelling. The long name goes in as
  // it stands, so the table must hold it with its dashes.
  if (r.c_letter) out.insert(std::string("/") + r.c_letter);
  if (r.c_long) out.insert(r.c_long);
  if (r.c_short) out.insert(std::string("-") + r.c_short);
  return out;
}

// groff source without its macros' names, fonts, escapes and quotes.
std::string plain(std::string s) {
  // A macro line keeps only its arguments: ".B word" gives "word", and ".TP" alone gives an empty
  // string.
  if (!s.empty() && s[0] == '.') {
    const size_t u_sp = s.find(' ');
    s = u_sp == std::string::npos ? "" : s.substr(u_sp + 1);
  }
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      if (s[i + 1] == 'f' && i + 2 < s.size()) {
        // Together with the loop's own step this passes over three characters, such as "\fB". A
        // named glyph, "\(" and two characters, takes four in the same way.
        i += 2;
      } else if (s[i + 1] == '-' || s[i + 1] == '~') {
        out += s[i + 1] == '-' ? '-' : ' ';
        i += 1;
      } else if (s[i + 1] == '(' && i + 3 < s.size()) {
        i += 3;
      } else {
        i += 1;
      }
    } else if (s[i] != '"') {
      out += s[i];
    }
  }
  return out;
}

// The tagged paragraphs of a man page's section: tag, then the text up to the next tag.
std::vector<std::pair<std::string, std::string>> tagged(const std::string& page,
                                                        const std::string& section) {
  std::vector<std::pair<std::string, std::string>> out;
  bool in = false, tagnext = false;
  for (const std::string& l : lines(page)) {
    // The heading is cleaned before it is compared, so quotes around the section's name don't
    // matter. The next heading with another name ends the section.
    if (l.rfind(".SH", 0) == 0) in = plain(l) == section;
    if (!in) continue;
    if (l == ".TP") {
      tagnext = true;
    } else if (tagnext) {
      out.push_back({plain(l), ""});
      tagnext = false;
    } else if (!out.empty() && l.rfind(".\\\"", 0) != 0) {
      // Text before the first tag is dropped, as there is no paragraph yet to add it to, and so
      // are groff comment lines. The joining blank keeps words at line ends apart.
      out.back().second += " " + plain(l);
    }
  }
  return out;
}

// The README's table of the program's options: its rows' cells.
std::vector<std::vector<std::string>> readmetable() {
  std::vector<std::vector<std::string>> rows, found;
  bool in = false;
  for (const std::string& l : lines(readsource("README.md"))) {
    if (l == "| Option | Meaning | Default |") {
      in = true;
      rows.clear();
      continue;
    }
    if (in && l.rfind("|", 0) != 0) {
      in = false;
      // Other tables may have the same heading, so a table counts only if its first row's first
      // cell holds a slash option in backticks. The first such table is kept.
      if (found.empty() && !rows.empty() && rows[0][0].find("`/") != std::string::npos)
        found = rows;
    }
    if (!in || l.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    std::string cell;
    // The scan starts behind the leading bar, and each further bar closes a cell. A bar after a
    // backslash belongs to the cell's text, so "unit\|path" stays in one piece.
    for (size_t i = 1; i < l.size(); i++) {
      if (l[i] == '|' && l[i - 1] != '\\') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += l[i];
      }
    }
    rows.push_back(cells);
  }
  // A table that runs to the file's last line never meets the line that would close it, so it is
  // taken here.
  if (in && found.empty()) found = rows;
  return found;
}

// The text with backticks left out and every run of blanks made one blank, trimmed.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool b_blank = std::isspace(static_cast<unsigned char>(c));
    if (c == '`' || (b_blank && (out.empty() || out.back() == ' '))) continue;
    out += b_blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Prose that names the default d: "default d", "def. d" or "Default: d".
bool hasdefault(const std::string& text, const std::string& d) {
  // Squeezing is needed because the help pads some defaults: "(default  50)" has two blanks and
  // must still match "default 50".
  const std::string t = squeezed(text);
  for (const char* c_lead : {"default ", "def. ", "Default: "}) {
    if (t.find(c_lead + d) != std::string::npos) return true;
  }
  return false;
}

// A table's Default cell that begins with d, alone or followed by a blank or a colon.
bool celldefault(const std::string& cell, const std::string& d) {
  const std::string t = squeezed(cell);
  // The check of the next character keeps "50" from matching a cell that says "500", while "50 s"
  // passes.
  return t.rfind(d, 0) == 0 && (t.size() == d.size() || t[d.size()] == ' ' || t[d.size()] == ':');
}

TEST(OptionDocs, HelpNamesEveryOptionWithItsDefault) {
  sim::options o;
  const std::string help = sim::run(o, {"zavtime", "--help"}).console;
  std::set<std::string> shown;
  for (const std::string& l : lines(help)) {
    if (l.rfind("    /", 0) == 0 || l.rfind("    -", 0) == 0) {
      // Only the part before the arrow is read, so an option mentioned in the explanation, as in
      // "(as /Cpath)", is not counted. Without an arrow the length becomes huge and the whole line
      // is read.
      for (const std::string& s : spellings(l.substr(4, l.find(" ->", 4) - 4))) shown.insert(s);
    }
  }
  std::set<std::string> want;
  for (size_t i = 0; i < noptionrows(); i++) {
    const optionrow& r = optionrows()[i];
    for (const std::string& s : rowspellings(r)) want.insert(s);
    if (r.c_help == nullptr || r.c_default[0] == '\0') continue;
    const std::string first = lines(r.c_help)[0];
    // The row's help is a pattern with the default filled in at a % sign, so the fixed text before
    // it finds the printed line.
    const std::string stem = first.substr(0, first.find('%'));
    bool found = false;
    for (const std::string& l : lines(help)) {
      if (l.rfind(stem, 0) == 0) found = hasdefault(l, r.c_default);
    }
    EXPECT_TRUE(found) << stem << " without its default " << r.c_default;
  }
  // Comparing whole sets fails both for an option missing from the help and for one that the table
  // doesn't have.
  EXPECT_EQ(shown, want);
}

TEST(OptionDocs, ManPageDescribesEveryOptionWithItsDefault) {
  const auto paras = tagged(readsource("man/zavtime.1"), "OPTIONS");
  ASSERT_FALSE(paras.empty());
  std::set<std::string> described;
  for (const auto& p : paras) {
    for (const std::string& s : spellings(p.first)) described.insert(s);
  }
  std::set<std::string> want;
  for (size_t i = 0; i < noptionrows(); i++) {
    const optionrow& r = optionrows()[i];
    for (const std::string& s : rowspellings(r)) {
      want.insert(s);
      if (r.c_default[0] == '\0') continue;
      bool found = false;
      for (const auto& p : paras) {
        // An option may be named by several tags; it is enough that one of their paragraphs gives
        // the default.
        if (spellings(p.first).count(s)) found = found || hasdefault(p.second, r.c_default);
      }
      EXPECT_TRUE(found) << "zavtime.1: " << s << " without \"default " << r.c_default << "\"";
    }
  }
  EXPECT_EQ(described, want);
}

TEST(OptionDocs, ConfigPageDescribesEveryKeyWithItsDefault) {
  const auto paras = tagged(readsource("man/zavtime.conf.5"), "KEYS");
  ASSERT_FALSE(paras.empty());
  std::set<std::string> described, want;
  // The key is the tag's first word; a tag without a blank is the key as a whole.
  for (const auto& p : paras) described.insert(p.first.substr(0, p.first.find(' ')));
  for (size_t i = 0; i < noptionrows(); i++) {
    const optionrow& r = optionrows()[i];
    // Rows without a key can't be set in the configuration file, so the page must not list them
    // either.
    if (r.c_key == nullptr) continue;
    want.insert(r.c_key);
    if (r.c_default[0] == '\0') continue;
    bool found = false;
    for (const auto& p : paras) {
      if (p.first.substr(0, p.first.find(' ')) == r.c_key)
        found = hasdefault(p.second, r.c_default);
    }
    EXPECT_TRUE(found) << "zavtime.conf.5: " << r.c_key << " without \"default " << r.c_default
                       << "\"";
  }
  EXPECT_EQ(described, want);
}

TEST(OptionDocs, ReadmeTableListsEveryOptionWithItsDefault) {
  const auto rows = readmetable();
  ASSERT_FALSE(rows.empty());
  std::set<std::string> listed, want;
  for (const auto& row : rows) {
    // A bar left unescaped inside a cell would split it and give four cells, which would move the
    // Default column away from index 2.
    ASSERT_EQ(row.size(), 3u) << row[0];
    for (const std::string& s : spellings(row[0])) listed.insert(s);
  }
  for (size_t i = 0; i < noptionrows(); i++) {
    const optionrow& r = optionrows()[i];
    for (const std::string& s : rowspellings(r)) {
      want.insert(s);
      if (r.c_default[0] == '\0') continue;
      bool found = false;
      for (const auto& row : rows) {
        if (spellings(row[0]).count(s)) found = found || celldefault(row[2], r.c_default);
      }
      EXPECT_TRUE(found) << "README: " << s << " without its default " << r.c_default;
    }
  }
  EXPECT_EQ(listed, want);
}

}  // namespace
