#pragma once
// The few conversions of the language runtime that the formula evaluator
// needs (CStr and CDbl of doubles under the regional settings, IsNumeric,
// CLng), kept here until the runtime offers them.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace formulas {

// The decimal separator numbers are written with: "." when the regional
// settings use it, else ",".
QChar SeparadorDecimal();
// CStr of a double: up to 15 significant digits, exponent form (1E+20,
// 1.5E-05) for very large or small values.
QString TextoDoble(double x);
// CStr of a single: up to 7 significant digits.
QString TextoSimple(float x);
// CDbl under the regional settings: blanks around, a sign, thousands
// separators in the integer part, the decimal separator, an exponent.
bool LeerDoble(const QString &texto, double &valor);
// IsNumeric: what LeerDoble reads, or an &H / &O integer.
bool EsNumerico(const QString &texto);
// CLng of a double: halves to even; Overflow (6) outside 32 bits.
qint32 RedondearLong(double x);
// CDbl that raises Type mismatch (13) when the text is no number.
double ADoble(const QString &texto);

} // namespace formulas
