#pragma once
// Text functions with VB's semantics: positions count from 1, Trim removes
// blanks only (not tabs or line ends), the compare argument chooses binary
// (vbBinaryCompare, exact) or text (vbTextCompare, letter case ignored)
// comparison. A negative length or a position below 1 raises error 5.
// Asc and Chr work in the Windows-1252 code page of the suite's files.
#include "platform/vb/Constants.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vb {

QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);

QString Left(const QString &s, qsizetype length);
QString Right(const QString &s, qsizetype length);
QString Mid(const QString &s, qsizetype start);
QString Mid(const QString &s, qsizetype start, qsizetype length);
// The statement form Mid(s, start, length) = replacement: overwrites in
// place without changing the length of s.
void MidAssign(QString &s, qsizetype start, qsizetype length, const QString &replacement);
qsizetype Len(const QString &s);
QString UCase(const QString &s);
QString LCase(const QString &s);
QString Space(qsizetype n);
QString String(qsizetype n, QChar c);
QString String(qsizetype n, const QString &firstOf); // first character repeated
QString String(qsizetype n, int charCode);            // Windows-1252 code
QString StrReverse(const QString &s);

// Position (from 1) of find in s at or after start; 0 when absent.
qsizetype InStr(const QString &s, const QString &find, int compare = vbBinaryCompare);
qsizetype InStr(qsizetype start, const QString &s, const QString &find, int compare = vbBinaryCompare);
// Last position of find in s that begins at or before start (-1: the end).
qsizetype InStrRev(const QString &s, const QString &find, qsizetype start = -1, int compare = vbBinaryCompare);
// The text from start on with find replaced (count times, -1 all).
QString Replace(const QString &s, const QString &find, const QString &with, qsizetype start = 1,
                qsizetype count = -1, int compare = vbBinaryCompare);
// -1, 0 or 1.
int StrComp(const QString &a, const QString &b, int compare = vbBinaryCompare);

// Splits at the delimiter (a blank by default); an empty text gives no items.
QStringList Split(const QString &s, const QString &delimiter = QStringLiteral(" "), qsizetype limit = -1,
                  int compare = vbBinaryCompare);
QString Join(const QStringList &items, const QString &delimiter = QStringLiteral(" "));

// VB's Like: ? one character, * any run, # one digit, [list], [!list],
// ranges a-z; text compare ignores letter case.
bool Like(const QString &s, const QString &pattern, int compare = vbBinaryCompare);

int Asc(const QString &s);  // Windows-1252 code of the first character ('?' when none)
int AscW(const QString &s); // UTF-16 code unit
QString Chr(int code);      // 0..255 in Windows-1252
QString ChrW(int code);
// Windows-1252 byte of a character, -1 when the code page has none.
int ToWindows1252(QChar c);
QChar FromWindows1252(unsigned char b);

// Upper-case hexadecimal / octal of a whole number (rounded as CLng;
// negative values as 32-bit two's complement).
QString Hex(double v);
QString Oct(double v);

} // namespace vb
