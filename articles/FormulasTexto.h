#pragma once
// The conversions the formula evaluator uses, under the regional settings:
// the runtime's CStr, CDbl, IsNumeric and CLng, and the few it lacks.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace formulas {

// The decimal separator numbers are written with: "." when the regional
// settings use it, else "," (how ConvDecimal decides it).
QChar SeparadorDecimal();
// CStr of a double: up to 15 significant digits, exponent form (1E+20,
// 1E-05) for very large or small values.
QString TextoDoble(double x);
// CStr of a single: up to 7 significant digits.
QString TextoSimple(float x);
// CDbl when the text is numeric; false (and no error) when it is not.
bool LeerDoble(const QString &texto, double &valor);
// IsNumeric of a text.
bool EsNumerico(const QString &texto);
// CLng of a double: halves to even; Overflow (6) outside 32 bits.
qint32 RedondearLong(double x);
// CDbl: Type mismatch (13) when the text is no number.
double ADoble(const QString &texto);

} // namespace formulas
