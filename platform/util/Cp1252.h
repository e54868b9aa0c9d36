#pragma once
// Windows-1252, the code page of the text files the suite's programs share
// (configuration file, error log, registered connections, scripts).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace util {

// Characters the code page cannot hold become "?".
QByteArray ToCp1252(const QString &text);
// The five bytes the code page leaves undefined read as the C1 controls of
// the same number, as Windows does.
QString FromCp1252(const QByteArray &bytes);

// The lines of such a file's text: CR LF, LF alone or CR alone end a line
// (copies through other systems change them); a last line without its end
// counts, an end at the very end adds no empty line.
QStringList LineasDeTexto(const QString &text);

} // namespace util
