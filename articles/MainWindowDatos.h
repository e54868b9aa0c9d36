#pragma once
// The main window's rules that need no window: the price class it shows,
// the grid's statement for a list, the items of its two combo boxes.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace planilla {

// The price class: MAVE_ClasePr when it is a whole number 1 to 8, else
// ClasePrecioVenta under the same rule, else "1". Always a plain number text.
QString ClasePrecio(const QString &maveClasePr, const QString &clasePrecioVenta);

// The grid's statement: the articles without list when idLista is blank,
// else the rows of that list (right-aligned to 4, apostrophes doubled).
QString SentenciaGrilla(const QString &idLista, const QString &clase);

// One item of the list combo: the code right-aligned to 4, " | ", the
// trimmed name (Null reads as empty).
QString ItemLista(const QVariant &idLista, const QVariant &nombre);
// The trimmed text before the first "|" of a list item.
QString CodigoDeItemLista(const QString &item);

// The bulk-action items: the neutral first item, then each action with 500
// blanks and its letter.
inline const QString kAccionNeutra = QStringLiteral("Acciones a Realizar");
QStringList ItemsAcciones();
// The letter at the end of an item (its last 100 characters, trimmed).
QString LetraAccion(const QString &item);

} // namespace planilla
