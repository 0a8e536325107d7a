// The coordinate list reader: xy1 or xy2 into a point table.
//
// A list is single-byte text.  A line ends at LF; every CR is dropped (the
// CR of a CR LF line end, and any CR not followed by LF).  A Ctrl-Z (26)
// ends the data: what stands before it on its line is the last line, and
// nothing after it is read.  The last line needs no line end.  A line is a
// point when it has at least three fields (field_splitter.h) and its first
// field is not the text "0"; other lines are skipped silently.  Field 1 is
// the point number (stored cut to 16 bytes), fields 2 and 3 are x and y
// (coordinate_text.h); further fields are ignored.  Lines of any length
// and any bytes are read in time linear in the size of the file.
//
// A list that is well-formed UTF-8 (up to its end or its Ctrl-Z) and not
// plain ASCII was written by an editor in UTF-8: its point numbers are
// converted to Windows-1250, the code page of every output, before they
// are cut to 16 bytes, and a byte-order mark at its start is dropped.  A
// character without a Windows-1250 form becomes '?', with the line
// " * Znak spoza Windows-1250 zastąpiony znakiem ? w numerze punktu: "
// and the name in the protocol and err.tra (the error panel stays as it
// is).  Every other list is taken byte for byte; an ASCII list reads the
// same either way, and is read once.
#pragma once

#include <cstdint>
#include <string_view>

#include "points/point_tables.h"
#include "text/field_splitter.h"
#include "text/report.h"
#include "text/text_files.h"

namespace tp {

enum ListKind { kListXy1 = 1, kListXy2 = 2 };

struct ReadResult {
  std::int32_t count = 0;   // rows stored, 1..count
  bool overflow = false;    // the list has more point lines than the table has rows
  std::int32_t cutNames = 0;  // rows whose point number was longer than 16 bytes
};

// An invalid coordinate is logged with the point number as it stands in the
// list, unless that is longer than LineFields::kKeptBytes (256 bytes):
// then its first 64 characters, "..." and its length in the list,
// " (N bajtów)", stand for it, so one huge token cannot fill the protocol
// and err.tra.
//
// Reads the open list to its end (or to a Ctrl-Z) into the table from row
// 1, closes the file and writes the count line to the protocol.  Invalid
// coordinate texts are logged (protocol, err.tra, error panel), stored as
// -1.0 and marked in the row's invalid bits (kInvalidX, kInvalidY).  At the first point line beyond the table's capacity it stops,
// closes the file, writes " *** Przekroczona maksymalna liczba punktów
// (200 000) w zbiorze xy1" (or xy2) to the protocol and err.tra, shows the
// error panel and returns overflow = true without the count line.
// Throws FileError on a read error.
// Sees every point line as it is stored: its fields and whether its x
// and y texts were valid.  For checks of the input that change nothing.
class PointLineObserver {
 public:
  virtual ~PointLineObserver() = default;
  // lineNumber: the line's number in the list, from 1.
  virtual void pointLine(const LineFields& line, std::int64_t lineNumber, bool validX, bool validY) = 0;
};

ReadResult ReadPointList(InputFile& file, PointTable& table, ListKind list, Report& channels,
                         PointLineObserver* observer = nullptr);

}  // namespace tp
