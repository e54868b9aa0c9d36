#pragma once
// Small readings the quick-entry form's files share.
#include "data/DialectoSql.h"

#include <QString>
#include <QVariant>

namespace frmartalta {

inline constexpr char kColorBlanco[] = "#FFFFFF";
inline constexpr char kColorAmarillo[] = "#FFFF00";

// The stored barcode's width: a longer one can be no article's barcode.
inline constexpr qsizetype kLargoBarra = 25;

inline QString BarraDemasiadoLarga()
{
    return QStringLiteral("El código de barras no puede tener más de 25 caracteres.");
}

inline QString literal(const QString &t) { return data::DialectoSql::LiteralTexto(t); }

// A flag column: any nonzero value (or True) checks the box.
inline bool marcado(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok ? n != 0 : v.toBool();
}

} // namespace frmartalta
