#include "attendance/AttendanceLine.h"

#include <charconv>
#include <iterator>
#include <utility>

namespace {

// Names by code 0..32; the empty ones are codes without a name.
constexpr const char* kVerifyModes[] = {
    nullptr,       "Fp",          "Password",  "Card",      "Fp+Password", "Fp+Card",
    "Password+Fp", "Card+Fp",     "Job No",    "Card+Pass", nullptr,       "Close Door",
    "Hand Open",   nullptr,       "Prog Open", "PC Close",  "Iregal Open", "Iregal Close",
    "Cover Open",  "Cover Close", "Face",      "Face+Card", "Face+Pass",   nullptr,
    nullptr,       nullptr,       nullptr,     nullptr,     nullptr,       nullptr,
    "Vein",        "Vein+Card",   "Vein+Pass"};
static_assert(std::size(kVerifyModes) == 33);

// A number as AppendZeroFilled writes it: zeros in front, then what
// std::to_chars makes of the value. False for anything else.
bool ReadZeroFilled(QByteArrayView Field, int& Value) {
  qsizetype zeros = 0;
  while (zeros < Field.size() && Field[zeros] == '0') ++zeros;
  if (zeros == Field.size()) {
    Value = 0;
    return zeros > 0;
  }
  const char* const first = Field.data() + zeros;
  const char* const last = Field.data() + Field.size();
  const auto [end, error] = std::from_chars(first, last, Value);
  return error == std::errc() && end == last;
}

// The field of Line up to Separator, moving Line past both; an empty field
// and an empty rest when there is no Separator.
QByteArrayView NextField(QByteArrayView& Line, char Separator) {
  const qsizetype at = Line.indexOf(Separator);
  if (at < 0) {
    Line = {};
    return {};
  }
  const QByteArrayView field = Line.first(at);
  Line = Line.sliced(at + 1);
  return field;
}

}  // namespace

QByteArrayView VerifyModeName(int Code) {
  if (Code < 0 || Code >= static_cast<int>(std::size(kVerifyModes)) || !kVerifyModes[Code])
    return "--";
  return kVerifyModes[Code];
}

void AppendZeroFilled(QByteArray& Line, int Value, int Width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
  const int length = static_cast<int>(end - digits);
  if (length < Width) Line.append(Width - length, '0');
  Line.append(digits, length);
}

void BuildAttendanceLine(QByteArray& Line, const TAttendanceRecord& R, int MachineNumber) {
  Line.resize(0);  // keeps the capacity for the next record
  AppendZeroFilled(Line, R.EnrollNumber, 5);
  Line.append(' ');
  AppendZeroFilled(Line, R.Day, 2);
  Line.append('/');
  AppendZeroFilled(Line, R.Month, 2);
  Line.append('/');
  AppendZeroFilled(Line, R.Year, 4);
  Line.append(' ');
  AppendZeroFilled(Line, R.Hour, 2);
  Line.append(':');
  AppendZeroFilled(Line, R.Minute, 2);
  Line.append(':');
  AppendZeroFilled(Line, R.Second, 2);
  Line.append(' ');
  AppendZeroFilled(Line, MachineNumber, 2);
  Line.append(' ');
  AppendZeroFilled(Line, R.InOutMode, 2);
  Line.append(' ');
  Line.append(VerifyModeName(R.VerifyMode));
}

QByteArray AttendanceLine(const TAttendanceRecord& Record, int MachineNumber) {
  QByteArray line;
  BuildAttendanceLine(line, Record, MachineNumber);
  return line;
}

bool IsAttendanceLine(QByteArrayView Line) {
  // The numbers are read in the line's order, then the line is made again
  // from them: only the very bytes the program writes pass.
  TAttendanceRecord r;
  int machine = 0;
  QByteArrayView rest = Line;
  const std::pair<int*, char> fields[] = {
      {&r.EnrollNumber, ' '}, {&r.Day, '/'},    {&r.Month, '/'}, {&r.Year, ' '},     {&r.Hour, ':'},
      {&r.Minute, ':'},       {&r.Second, ' '}, {&machine, ' '}, {&r.InOutMode, ' '}};
  for (const auto& [value, separator] : fields)
    if (!ReadZeroFilled(NextField(rest, separator), *value)) return false;
  // The verify mode's name is the rest of the line (some names hold a blank).
  for (int code = 0; code < static_cast<int>(std::size(kVerifyModes)); ++code)
    if (VerifyModeName(code) == rest) {
      r.VerifyMode = code;
      thread_local QByteArray made;  // keeps its capacity from line to line
      BuildAttendanceLine(made, r, machine);
      return made == Line;
    }
  return false;
}
