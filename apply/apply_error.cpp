// The apply command's errors as Polish messages.
#include "apply/apply_error.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "text/text_files.h"

namespace tp {

std::string polishReason(int e) { return systemReason(e); }

ApplyError applyErrorOf(const FileError& e, int exitStatus) {
  // The file layer's message is two lines, what failed with the file and
  // the reason: one line here, with the reason in Polish.
  const std::string m = e.message();
  const std::size_t lf = m.find('\n');
  std::string head = m.substr(0, lf);
  if (!head.empty() && head[0] >= 'A' && head[0] <= 'Z') head[0] = static_cast<char>(head[0] - 'A' + 'a');
  const std::string reason = e.error() != 0 ? polishReason(e.error()) : lf == std::string::npos ? "" : m.substr(lf + 1);
  return ApplyError(reason.empty() ? head : head + ": " + reason, exitStatus);
}

std::string polishReasonOf(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "za mało pamięci";
  if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    std::string where = f->path1().string();
    return (where.empty() ? std::string() : where + ": ") + polishReason(f->code().value());
  }
  if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return polishReason(s->code().value());
  return "nieoczekiwany błąd wewnętrzny";
}

}  // namespace tp
