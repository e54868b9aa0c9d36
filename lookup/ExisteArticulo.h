#pragma once
// Resolution of what a user typed or scanned into a code field (article
// code, barcode, alternative barcode, supplier's code, with an optional
// quantity prefix "3*code" or batch "15Acode") into one row of
// V_MA_ARTICULOS.
//
// True when an article was found (and not refused by the business-unit
// check). CodArticulo becomes the stored 25-character code of the article;
// RsResultado is left on the found row (all columns plus IDUNIDAD as
// UDBASE; a row found by an alternative barcode has first, as IDUNIDAD, the
// barcode's own unit), or open and empty with the view's columns. Not finding a code is
// no error and shows nothing. Run-time errors go to TrataError under
// "ExisteArticulo" (retry, ignore, or return what was reached).
//
// Executable names (installation settings, group "program", lists separated
// by ","): ProgramasArticulos turns the quantity prefix and the batch syntax
// off; ProgramasVentas turns the business-unit check on.
#include "platform/ado/Recordset.h"
#include "platform/vb/Moneda.h"

#include <QString>

bool ExisteArticulo(QString &CodArticulo, ado::Recordset &RsResultado, bool SoloLectura, bool &CodBarraPrimero,
                    QString &DescArticulo, const QString &CtaProveedor, QString &UnidadBase,
                    const QString &ListaCompra, double &Cantidad, vb::Moneda &Importe, QString &Lote,
                    const QString &TipoComprobante, short &ModoUNegocio);

// The call of the article forms: (code, recordset, read-only, False, "", "",
// "", "", 0, 0, "", "", 0).
bool ExisteArticulo(QString &CodArticulo, ado::Recordset &RsResultado, bool SoloLectura = true);

namespace lookup {
// A quantity prefix ("3*code") whose quantity reads as a number out of the
// money range ("1e308*101"): the message that refuses it; empty for any
// other code (no prefix, a readable quantity, or the article program
// running, where there are no prefixes). The resolver shows it and finds
// nothing; a form may check first and show it its own way.
QString PrefijoFueraDeRango(const QString &codigo);
// The executable-name lists of the resolver.
QStringList ProgramasArticulos();
QStringList ProgramasVentas();
} // namespace lookup
