#pragma once
// The texts of values every data file shares, with no connection: a field's
// value as statement text and the two readings of typed text.
#include <QString>
#include <QVariant>

namespace data {
// A field's value as text for a statement: Null as "", numbers with "." as
// decimal separator and dates as dd/mm/yyyy, whatever the regional
// settings (unlike CStr, which follows them).
QString TextoCampo(const QVariant &valor);
// vb::Val: the number a text starts with (blanks skipped), 0 when none.
double Val(const QString &texto);
// EsVerdadero: with porDefecto True, true unless FALSE, FALSO, 0, NO, N;
// with False, false unless TRUE, VERDADERO, -1, 1, SI, S (case ignored).
bool EsVerdadero(const QString &texto, bool porDefecto);
} // namespace data
