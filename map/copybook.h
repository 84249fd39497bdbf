// A map made from a COBOL copybook: the record layout a host program already
// has, turned into a parameter file for the data and random commands.
//
//   CopybookMap made;
//   if (MapFromCopybook(sourceText, HostToWin, "CUST.cpy", &made) == 0)
//     write made.text as CUST.p, then: GetData A:IN.DAT out.csv /Delimited ++A:CUST
//
// The text (CP932, CR LF) holds "/HostSize n" with the record length and
// "/MAP" with one item per elementary field, each followed by the field's
// name as a ";;" comment. HostToWin maps host fields to display text (ANK and
// kanji fields between double quotes, so that a comma in the data cannot
// shift a column); WinToHost reads the fields of a delimited line back into
// the host record. Between fields stands ",", so the maps are meant for
// "/Delimited"; without it a GetData line is the fields side by side.
//
// Copybook text: fixed form (sequence area in columns 1-6, indicator column 7:
// "*" and "/" comments, "D" debugging lines left out, "-" continuation; text
// to column 72) or free form, told apart by the text: a line with something
// other than digits or blanks in columns 1-6, or a "*>" before column 7, makes
// the copybook free form. "*>" starts a comment in both forms.
//
// Levels 01-49 and 77; 88 entries are left out. The first 01 (or 77) is the
// record; further 01 and 77 entries, and every entry that REDEFINES another,
// are other layouts of the same bytes: they are written as comment lines only.
// FILLER (and an entry without a name) is skipped by position ("^" or "_");
// in a HostToWin map the skip goes in front of the "," of the field before
// it, since GetData drops a separator at the end of a line only after a ","
// item (the elements of a DEPENDING ON table carry their "," in front for
// the same reason).
// OCCURS n is a Loop. OCCURS m TO n DEPENDING ON c is taken when the map can
// follow it: the table is the last thing of the record, c is a whole-number
// field ahead of it outside any table, and there is no other such table. The
// map then reads c again (the Select statement restores the position) and
// runs a procedure for the elements once per element: a count beyond n gives
// no element, as the map has nowhere to report it.
//
// Field forms (host side; HostToWin item / WinToHost item). WinToHost numeric
// items read the whole field ("*"), not the 15 characters a display reader
// takes by default, so that 18 digits with sign and point come through.
//   PIC X, A, alphanumeric-edited and numeric-edited pictures: Ank of their length
//   PIC N, G (DISPLAY, DISPLAY-1): Kanji of two bytes a character, no shift codes
//   PIC 9 DISPLAY, sign trailing (overpunch): Zone / Zone
//   PIC S9 SIGN LEADING [SEPARATE], SIGN TRAILING SEPARATE: HostToWin only; the
//     map language can write a sign only where the host keeps it last, so
//     WinToHost refuses them
//   COMP-3, PACKED-DECIMAL: Pack; COMP-6: Pack with a "B" picture
//   COMP, COMP-4, BINARY, COMP-5: BinDisp / DispBin, big-endian ("N"), of 2,
//     4 or 8 bytes for 1-4, 5-9 and 10-18 digits
// Refused, with the field's name and line: COMP-1, COMP-2, POINTER, INDEX,
// NATIONAL and other usages, RENAMES (66), the scaling position P, more than
// 18 digits, a numeric picture without integer digits in a zoned or packed
// field, SYNCHRONIZED binary fields (their slack bytes), a REDEFINES larger
// than what it redefines, a record longer than 32,768 bytes, an OCCURS
// DEPENDING ON the map cannot follow.
#pragma once
#include <string>
#include <string_view>

#include "map/map_program.h"

namespace zq {

struct CopybookMap {
  std::string text;        // the parameter file, CP932 with CR LF
  int recordLength = 0;    // the "/HostSize" written
  int fields = 0;          // elementary fields that became items
};

// Makes the map of `source` (the copybook's bytes, CP932) for `direction`;
// `title` names the copybook in the first comment line. 0, or -1 after the
// failure was reported (code 9038 with the message and, as the fragment, the
// line and the field or word at fault).
int MapFromCopybook(std::string_view source, MapDirection direction, std::string_view title, CopybookMap* out);

}  // namespace zq
