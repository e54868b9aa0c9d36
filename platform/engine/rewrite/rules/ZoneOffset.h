#pragma once
// date, time and datetime2 read a text with up to seven decimals of a
// second and a time-zone offset ("2007-05-08 12:35:29.1234567 +12:15",
// "...Z") and keep the local date and time: the offset is dropped and the
// decimals cut to the engine's milliseconds. datetime and smalldatetime
// take neither, as on SQL Server.
#include <QString>

namespace ado {

// The text without its offset and with at most three decimals; the text
// itself when it has neither.
QString WithoutZoneOffset(const QString &text);

} // namespace ado
