#include "analysis/loader/FieldReaders.h"

namespace loader {

// Out of line on purpose: lines the writer did not write are rare, and this
// road kept out of the line scan keeps the scan's loop small.
void ReadLineStrictly(std::string_view line, std::int64_t lineNumber, TLineValues& values,
                      TDataSpan& span)
{
    TStrictFieldReader fields(line, lineNumber);
    values.ID = fields.NextNumber();
    values.Time = fields.NextNumber();
    EnterDataSpan(span, values.Time);
    values.RSSI = fields.NextNumber();
    fields.Next(); // low battery
    fields.Next(); // digital alarm
    values.Serial = fields.Next();
    values.SetsSerial = SetsSerialNumber(values.Serial);
}

} // namespace loader
