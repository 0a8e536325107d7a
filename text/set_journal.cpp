#include "text/set_journal.h"

#include <optional>

#include "text/temporary_names.h"

namespace tp {

namespace {

constexpr std::string_view kHead = "zestaw plikow transformacji 1";
constexpr std::string_view kEnd = "koniec";

std::string escaped(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == '%' || b == 0x7F) {
      s += '%';
      s += kHex[b >> 4];
      s += kHex[b & 15];
    } else {
      s += c;
    }
  }
  return s;
}

int hexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

// A plain name back from its escaped text; nothing for what no name can be.
std::optional<std::string> name(std::string_view text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b <= 0x20 || b == 0x7F) return std::nullopt;
    if (text[i] != '%') {
      s += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    s += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (s.empty() || s.find('/') != std::string::npos || s.find('\0') != std::string::npos || s == "." || s == "..")
    return std::nullopt;
  return s;
}

std::optional<std::string> waiting(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    const auto t = name(text);
    return t && isTemporaryName(*t) ? t : std::nullopt;
  }
  const auto folder = name(text.substr(0, slash)), entry = name(text.substr(slash + 1));
  if (!folder || !entry || !isTemporaryName(*folder)) return std::nullopt;
  return *folder + "/" + *entry;
}

std::string waitingText(const std::string& from) {
  const std::size_t slash = from.find('/');
  return slash == std::string::npos ? escaped(from) : escaped(from.substr(0, slash)) + "/" + escaped(from.substr(slash + 1));
}

std::optional<unsigned long long> number(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned long long next = v * 10 + static_cast<unsigned>(c - '0');
    if (next / 10 != v) return std::nullopt;
    v = next;
  }
  return v;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> f;
  for (;;) {
    const std::size_t tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return f;
    line.remove_prefix(tab + 1);
  }
}

std::string identity(const FileIdentity& id) { return std::to_string(id.device) + "\t" + std::to_string(id.inode); }

}  // namespace

std::string journalText(const SetJournal& journal) {
  std::string text(kHead);
  text += '\n';
  for (const SetJournal::Rename& r : journal.renames)
    text += "R\t" + waitingText(r.from) + "\t" + escaped(r.name) + "\t" + identity(r.file) + "\n";
  for (const SetJournal::Removal& d : journal.removals) text += "D\t" + escaped(d.name) + "\t" + identity(d.file) + "\n";
  text += kEnd;
  text += '\n';
  return text;
}

JournalText parseJournal(std::string_view text, SetJournal& journal) {
  journal = {};
  // Whole lines only: a last line without its LF was cut short.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return JournalText::Incomplete;
    lines.push_back(text.substr(0, lf));
    text.remove_prefix(lf + 1);
  }
  if (lines.size() < 2 || lines.front() != kHead || lines.back() != kEnd) return JournalText::Incomplete;
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    const std::vector<std::string_view> f = fields(lines[k]);
    if (f.size() == 5 && f[0] == "R") {
      const auto from = waiting(f[1]), to = name(f[2]);
      const auto device = number(f[3]), inode = number(f[4]);
      if (!from || !to || !device || !inode) return JournalText::Foreign;
      journal.renames.push_back({*from, *to, {*device, *inode}});
    } else if (f.size() == 4 && f[0] == "D") {
      const auto gone = name(f[1]);
      const auto device = number(f[2]), inode = number(f[3]);
      if (!gone || !device || !inode) return JournalText::Foreign;
      journal.removals.push_back({*gone, {*device, *inode}});
    } else {
      return JournalText::Foreign;
    }
  }
  return JournalText::Complete;
}

}  // namespace tp
