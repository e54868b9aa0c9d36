#pragma once
// Windows-1252, the code page of the text files the suite's programs share
// (configuration file, error log, registered connections, scripts).
#include <QByteArray>
#include <QString>

namespace util {

// Characters the code page cannot hold become "?".
QByteArray ToCp1252(const QString &text);
// The five bytes the code page leaves undefined read as the C1 controls of
// the same number, as Windows does.
QString FromCp1252(const QByteArray &bytes);

} // namespace util
