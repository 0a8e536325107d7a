// The fuzz harnesses.  Each takes one input and checks the code under test
// against the plain model in reference_reader.h or against properties that
// hold for every input; a failed check goes through fuzz_check.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tp::fuzz {

// One line: SplitFields against the literal splitter, ParseCoordinate on
// its fields and on the whole line against the reference grammar.
int coordinateLine(const std::uint8_t* data, std::size_t size);

// A whole list file through ReadPointList into a small table
// (the first byte picks the capacity, 1 to 15): rows, protocol, err.tra and the
// error panel against the reference reader.
int pointList(const std::uint8_t* data, std::size_t size);

// The settings file: iniValue, decodeSettingsValue and the working file
// set built from the value.
int settingsFile(const std::uint8_t* data, std::size_t size);

// promerix.ini read from a file by readWorkingFolder against iniValue on
// the whole text, with the first byte choosing whether a padding line puts
// the file's first 64 KiB boundary inside the text.
int settingsRead(const std::uint8_t* data, std::size_t size);

// Windows-1250: bytes -> UTF-8 -> bytes gives the same bytes; any bytes
// given as UTF-8 are converted without fault.
int codePage(const std::uint8_t* data, std::size_t size);

// Duplicate screening of both lists and the common-point matching on up
// to 64 names per list (lines of the input, the lists split at 0x1D),
// against the nested scans done literally: the same protocol and err.tra
// lines, monitor lines 2 to 6 and tables, the quirks of "*" included.
int screenAndMatch(const std::uint8_t* data, std::size_t size);

// The fixed-point field of every number in the outputs against
// std::to_chars, for values from the whole 80-bit range.
int fixedFormat(const std::uint8_t* data, std::size_t size);

// A whole run (reading, screening, matching, fit, analysis, results) on
// two lists split at the first byte 0x1D, with model, degree and decimals
// from the first three bytes, into tables of 48 rows: it completes with
// "Koniec", ends its protocol in one of the orderly ways, shows the error
// panel exactly when err.tra says so, and never prints "nan" or "inf".
int wholeRun(const std::uint8_t* data, std::size_t size);

// A saved transformation (JSON) through the loader: refused with status 2,
// or accepted, written back to the same text and usable by the library.
int savedFit(const std::uint8_t* data, std::size_t size);

// One block of a list through the list apply (the first byte picks the
// decimals): lines kept, coordinates replaced in place, invalid lines
// copied and named in order.
int listBlock(const std::uint8_t* data, std::size_t size);

// A `wykluczone` file through parseExclusions and readExclusionFile: the
// same names both ways, each 1 to 16 bytes of the text without separators
// or line ends, no comment line, no name twice.
int exclusions(const std::uint8_t* data, std::size_t size);

// The first bytes of --apply's input under a name the first byte picks:
// list or vector dataset, against the rules of apply/input_kind.h.
int inputKind(const std::uint8_t* data, std::size_t size);

// A world file (apply/control_point_exports.h): refused, or six finite
// values of an invertible map whose text reads back to the same doubles.
int worldFile(const std::uint8_t* data, std::size_t size);

#ifdef TP_HAVE_DOCUMENT_CODEC
// The document window's decode and encode: the window's lines are the
// run's; bytes -> text -> bytes gives the same bytes; a line added at the
// start or the end leaves the file's own bytes whole and reads back.
int documentCodec(const std::uint8_t* data, std::size_t size);
#endif

// The journal of a set of files (text/set_journal.h): any text read as a
// complete journal names only entries of one folder and reads the same
// from its own text; journals made of the input's names read back whole,
// and never as complete when cut short.
int setJournal(const std::uint8_t* data, std::size_t size);

}  // namespace tp::fuzz
