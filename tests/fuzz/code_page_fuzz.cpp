#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harnesses.h"
#include "reference_reader.h"
#include "text/cp1250.h"

namespace tp::fuzz {

int codePage(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = cp1250ToUtf8(bytes);
  TP_FUZZ_CHECK(reference::validUtf8(text), "decoded text is UTF-8");
  TP_FUZZ_CHECK(isValidUtf8(text), "isValidUtf8 accepts the decoded text");
  TP_FUZZ_CHECK(utf8ToCp1250(text) == bytes, "bytes -> text -> bytes");

  // The same bytes taken as UTF-8: one byte per character or per
  // ill-formed sequence, never more.
  TP_FUZZ_CHECK(isValidUtf8(bytes) == reference::validUtf8(bytes), "UTF-8 validity");
  const std::string back = utf8ToCp1250(bytes);
  TP_FUZZ_CHECK(back.size() <= bytes.size(), "encoding lengthens the text");
  if (reference::validUtf8(bytes)) {
    // Every character of a valid text becomes exactly one byte.
    std::size_t characters = 0;
    for (unsigned char c : bytes) characters += (c & 0xC0) != 0x80;
    TP_FUZZ_CHECK(back.size() == characters, "one byte per character");
  }
  return 0;
}

}  // namespace tp::fuzz
