// A list block through the list apply (X = x + 1000, Y = y + 2000): the
// output has the input's lines; a line is either copied as it stands or
// keeps every byte before its second field and after its third, with two
// valid coordinate texts in between; the numbers of the invalid lines are
// those of point lines that were copied.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shift_fit.h"
#include "apply/list_apply.h"
#include "apply/list_line.h"
#include "apply/transformation.h"
#include "fuzz_check.h"
#include "harnesses.h"
#include "text/coordinate_text.h"

namespace tp::fuzz {

namespace {

const Transformation& shift() {
  static const Transformation t(testsupport::shiftFit());
  return t;
}

std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t lf = s.find('\n', p);
    std::size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
    out.push_back(s.substr(p, end - p));
    p = end;
  }
  return out;
}

}  // namespace

int listBlock(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ListApplyOptions o;
  o.decimals = data[0] % 10;
  const std::string_view block(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string out;
  std::vector<InvalidLine> invalid;
  const BlockResult r = applyToBlock(shift(), block, 1, o, out, invalid);
  const auto in = lines(block), res = lines(out);
  TP_FUZZ_CHECK(in.size() == res.size(), "line count");
  TP_FUZZ_CHECK(r.lines == in.size(), "counted lines");
  TP_FUZZ_CHECK(invalid.size() == r.invalid, "invalid count");
  std::uint64_t points = 0;
  std::size_t nextInvalid = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::string_view a = in[i], b = res[i];
    if (nextInvalid < invalid.size() && invalid[nextInvalid].line == i + 1) {
      TP_FUZZ_CHECK(a == b, "an invalid line is copied");
      ++nextInvalid;
      continue;
    }
    if (a == b) continue;  // skipped (or transformed to the same text)
    const std::string_view la = a.substr(0, a.size() - (a.back() == '\n')),
                           lb = b.substr(0, b.size() - (b.back() == '\n'));
    const LineFieldSpans sa = findFieldSpans(la), sb = findFieldSpans(lb);
    TP_FUZZ_CHECK(sa.isPointCandidate() && sb.isPointCandidate(), "a changed line is a point line");
    TP_FUZZ_CHECK(la.substr(0, sa.begin[1]) == lb.substr(0, sb.begin[1]), "bytes before field 2");
    TP_FUZZ_CHECK(la.substr(sa.end[2]) == lb.substr(sb.end[2]), "bytes after field 3");
    std::string scratch;
    long double v;
    TP_FUZZ_CHECK(ParseCoordinate(fieldText(lb, sb, 2, scratch), v), "field 2 is a coordinate");
    TP_FUZZ_CHECK(ParseCoordinate(fieldText(lb, sb, 3, scratch), v), "field 3 is a coordinate");
    ++points;
  }
  TP_FUZZ_CHECK(nextInvalid == invalid.size(), "every invalid line number names a line, in order");
  TP_FUZZ_CHECK(points <= r.points, "transformed lines");
  return 0;
}

}  // namespace tp::fuzz
