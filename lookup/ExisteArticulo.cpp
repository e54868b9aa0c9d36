/*
 * Turns a typed or scanned code into one article row through a series of single-column lookups.
 * Quantity and batch prefixes are split off first, because the queries compare the code aligned to
 * 25 characters and a prefix left on would match nothing. The article and barcode columns come
 * next, then the supplier's own code if an account was given, and last the business-unit check,
 * which can still refuse a found article. The attempts share one recordset and one vb::Tail, and
 * the column chain stops as soon as tail.left() is true.
 */
#include "lookup/ExisteArticulo.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/Sesion.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "startup/CargaConfiguracion.h"
#include "startup/TrataError.h"
#include "startup/ValoresInicio.h"

using util::UtilTexto;

namespace lookup {

namespace {

// Blank pieces are dropped and the others trimmed, so "A, ,B" gives A and B, and an empty setting
// gives an empty list.
QStringList Lista(const QString &clave)
{
    QStringList out;
    for (const QString &n : startup::ValorInstalacion(clave, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

bool Corre(const QStringList &programas)
{
    return UtilTexto::EstaEnLista(data::NombreEjecutable(), programas);
}

// Codes, accounts and price lists are concatenated into the statements, so each value passes
// through here to become an SQL text literal.
QString Literal(const QString &v)
{
    return data::DialectoSql::LiteralTexto(v);
}

} // namespace

// The converted quantity is thrown away; only whether the conversion overflows matters.
// ExisteArticulo asks this before its own conversion, so that the overflow ends in a message and
// not in the error tail.
QString PrefijoFueraDeRango(const QString &codigo)
{
    const qsizetype p = codigo.indexOf(QLatin1Char('*'));
    // The same conditions under which ExisteArticulo splits a prefix. Keep the two equal, or codes
    // would be refused that are never split.
    if (p < 0 || codigo.size() < 3 || Corre(ProgramasArticulos()))
        return QString();
    const QString cantidad = codigo.left(p);
    try {
        UtilTexto::TextoAMoneda(cantidad);
    } catch (const vb::ErrorVB &e) {
        // Only an overflow means "too large"; another conversion error passes on to the caller.
        if (e.Number() != vb::err::Overflow)
            throw;
        return QStringLiteral("La cantidad ") + cantidad.trimmed() + QStringLiteral(" está fuera de rango.");
    }
    return QString();
}

QStringList ProgramasArticulos()
{
    return Lista(QStringLiteral("ProgramasArticulos"));
}

QStringList ProgramasVentas()
{
    return Lista(QStringLiteral("ProgramasVentas"));
}

} // namespace lookup

// Cantidad and Lote are written only when their syntax is met, so the caller must set them
// beforehand. ModoUNegocio decides what happens to an article of another business unit: 0 refuses
// it with a message, 1 accepts it and becomes 2, and other values accept it silently.
bool ExisteArticulo(QString &CodArticulo, ado::Recordset &RsResultado, bool SoloLectura, bool &CodBarraPrimero,
                    QString &DescArticulo, const QString &CtaProveedor, QString &UnidadBase,
                    const QString &ListaCompra, double &Cantidad, vb::Moneda &Importe, QString &Lote,
                    const QString &TipoComprobante, short &ModoUNegocio)
{
    (void)Importe; // scale labels that carry an amount are not interpreted
    if (CodArticulo.trimmed().isEmpty())
        return false;

    bool resultado = false;
    vb::Tail tail(QStringLiteral("ExisteArticulo"), TrataErrorTail);
    ado::Recordset rs = RsResultado.IsNothing() ? ado::Recordset() : RsResultado;
    // Chosen once from SoloLectura and used for each attempt, so the row handed back has the
    // access the caller asked for whichever column matched.
    const long cursor = SoloLectura ? 0 : 2;
    const long bloqueo = SoloLectura ? 1 : 3;
    bool articulos = false;

    // Opens one attempt; true when it returned a row. abierto tells whether
    // the last attempt was answered at all (a lost link is no "not found").
    bool abierto = false;
    auto intento = [&](const QString &sql) {
        bool fila = false;
        abierto = false;
        tail.step([&] {
            gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), cursor, bloqueo, -1, true);
            abierto = rs.State() != 0;
            fila = abierto && !rs.Eof();
            // UdBase is read as soon as there is a row, so each statement given to intento must
            // have a column of that name.
            if (fila)
                UnidadBase = UtilTexto::ValorCampo(rs.Fields(QStringLiteral("UdBase"))).toString();
        });
        return fila;
    };
    // An alternative barcode's row carries the barcode's own unit as
    // IDUNIDAD: it comes first, so that reading IDUNIDAD by name gets it
    // and not the article's (which stays in UDBASE).
    auto articulo = [&](const QString &columna, const QString &valor, const QString &unidad = QString()) {
        // ISNULL falls back to the article's unit when the barcode's own is null. columna and
        // unidad go in unquoted, so they must be column names of the program, never typed text.
        const QString lista = unidad.isEmpty()
                                  ? QStringLiteral("SELECT *, IDUNIDAD AS UDBASE")
                                  : QStringLiteral("SELECT ISNULL(") + unidad +
                                        QStringLiteral(", IDUNIDAD) AS IDUNIDAD, V_MA_ARTICULOS.*, IDUNIDAD AS UDBASE");
        return intento(lista + QStringLiteral(" FROM V_MA_ARTICULOS WHERE ") + columna + QStringLiteral(" = ") +
                       lookup::Literal(valor));
    };
    // Call it only with rs on a row. The match may have been on a barcode or supplier column, so
    // the code is replaced by the row's IdArticulo.
    auto encontrado = [&] {
        tail.step([&] { CodArticulo = UtilTexto::ValorCampo(rs.Fields(QStringLiteral("IdArticulo"))).toString(); });
        resultado = true;
    };

    tail.step([&] {
        UnidadBase.clear();
        // Short codes are looked up as article codes first. The length still includes a prefix
        // here: "3*7" counts as 3, "12*7" as 4.
        if (CodArticulo.size() <= 3)
            CodBarraPrimero = false;
        articulos = lookup::Corre(lookup::ProgramasArticulos());
    });

    // A quantity too large to read is refused, not raised as a run-time error.
    if (const QString fuera = lookup::PrefijoFueraDeRango(CodArticulo); !fuera.isEmpty()) {
        ui::MsgBox(fuera, vb::vbOKOnly | vb::vbExclamation);
        RsResultado = rs;
        return false;
    }
    bool conCantidad = false;
    if (!tail.step([&] {
            if (CodArticulo.contains(QLatin1Char('*')) && CodArticulo.size() >= 3 && !articulos) {
                const qsizetype p = CodArticulo.indexOf(QLatin1Char('*'));
                Cantidad = UtilTexto::TextoAMoneda(CodArticulo.left(p)).toDouble();
                // "3*101" gives Cantidad 3 and code "101". With "0*101" Cantidad becomes 0 but the
                // code stays whole, asterisk included.
                if (Cantidad != 0) {
                    CodArticulo = CodArticulo.mid(p + 1).trimmed();
                    // Remembered so that the sign step below leaves a code with a quantity alone.
                    conCantidad = true;
                }
            }
        }))
        return false;

    if (!tail.step([&] {
            if (!(gAsignacionLoteING || gAsignacionLoteINGOP) || CodArticulo.size() < 3 || articulos)
                return;
            const qsizetype p = CodArticulo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
            if (p < 0)
                return;
            const QString antes = CodArticulo.left(p);
            const QString despues = CodArticulo.mid(p + 1);
            // "15A101" gives Lote "15" and code "101". Both sides must be numeric, so a code with
            // letters such as "15ABC" stays whole.
            if (vb::IsNumeric(antes) && vb::IsNumeric(despues)) {
                Lote = antes.trimmed();
                CodArticulo = despues.trimmed();
            } else if (p == 0 && vb::IsNumeric(despues)) {
                // Nothing before the A, as in "A101": the code becomes "101" and a batch left by
                // the caller is cleared.
                Lote.clear();
                CodArticulo = despues.trimmed();
            }
        }))
        return false;

    // A code longer than the stored code can be no article's code (aligning
    // it would neither pad nor cut it); only the empty result is handed back.
    const bool demasiadoLargo = CodArticulo.trimmed().size() > 25;
    // A lambda and not a stored value, because CodArticulo can still change between attempts: by
    // the sign step, or by the code read from the price list.
    auto K = [&] { return UtilTexto::AlinearDerecha(CodArticulo, 25); };

    if (demasiadoLargo) {
        // The condition is never true, so the caller gets an open recordset with the usual columns
        // and no row.
        intento(QStringLiteral("SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE 1 = 0"));
    } else {
        // Tries the code before the sign step. If it fails, the chain below starts with
        // CodigoBarra again, by then perhaps without the sign.
        if (CodBarraPrimero && !tail.left() && articulo(QStringLiteral("CodigoBarra"), K()))
            encontrado();

        if (!resultado && !tail.left()) {
            tail.step([&] {
                if (conCantidad || !vb::IsNumeric(CodArticulo))
                    return;
                // Drops the leading minus: "-2" plus twelve digits becomes 13 digits, "-0" plus
                // eleven becomes 12. Other negative numbers are looked up as they are.
                if ((CodArticulo.size() == 14 && CodArticulo.startsWith(QStringLiteral("-2"))) ||
                    (CodArticulo.trimmed().size() == 13 && CodArticulo.trimmed().startsWith(QStringLiteral("-0"))))
                    CodArticulo = CodArticulo.trimmed().mid(1);
            });
            // Attempt 1 and 2 or 8 compare the same column; each column is
            // tried once, unless its attempt went unanswered (the link was
            // lost and has been opened again): then it is asked again.
            struct Intento {
                const char *columna;
                // Column with the barcode's own unit; empty means the article's unit is used.
                const char *unidad;
            };
            // The order is the priority, as the first row found wins. IDARTICULO stands last for
            // the case where CodBarraPrimero put CodigoBarra first; otherwise it was already tried
            // and is skipped.
            const Intento cadena[] = {
                {CodBarraPrimero ? "CodigoBarra" : "IDARTICULO", ""},
                {"CodigoBarra", ""},
                {"CODIGOBARRADUN", "UD_TTE"},
                {"CODIGOBARRA1", "UMCB1"},
                {"CODIGOBARRA2", "UMCB2"},
                {"CODIGOBARRA3", "UMCB3"},
                {"CODIGOBARRA4", "UMCB4"},
                {"IDARTICULO", ""},
            };
            QStringList probadas;
            for (const Intento &i : cadena) {
                if (tail.left())
                    break;
                const QString col = QString::fromLatin1(i.columna);
                if (probadas.contains(col, Qt::CaseInsensitive))
                    continue;
                const bool hallado = articulo(col, K(), QString::fromLatin1(i.unidad));
                if (abierto)
                    probadas << col;
                if (hallado) {
                    encontrado();
                    break;
                }
            }
        }

        if (!resultado && !tail.left() && !CtaProveedor.trimmed().isEmpty()) {
            const QString cuenta = lookup::Literal(CtaProveedor.trimmed());
            bool fila = false;
            // Stays true only when the price list gave a row, and then rules out the query by
            // aligned CodigoArtProveedor below.
            bool conLista = false;
            if (!ListaCompra.trimmed().isEmpty()) {
                conLista = true;
                const QString lista = UtilTexto::AlinearDerecha(ListaCompra.trimmed(), 4);
                if (intento(QStringLiteral("SELECT IDARTICULO, IDARTICULOPROVEEDOR, idunidad AS UdBase FROM V_MA_PRECIOS"
                                           " WHERE IDARTICULOPROVEEDOR = ") +
                            lookup::Literal(K()) + QStringLiteral(" AND IDLISTA = ") + lookup::Literal(lista) +
                            QStringLiteral(" AND TIPOLISTA = 'C'"))) {
                    // The order matters: K() in the next line must already see the article code
                    // from the price list. That second query also replaces the price row with the
                    // full article row callers expect.
                    tail.step([&] { CodArticulo = UtilTexto::ValorCampo(rs.Fields(QStringLiteral("IDARTICULO"))).toString(); });
                    fila = articulo(QStringLiteral("IDARTICULO"), K());
                } else {
                    conLista = false;
                }
            }
            if (!conLista)
                fila = intento(QStringLiteral("SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = ") +
                               lookup::Literal(K()) + QStringLiteral(" AND CuentaProveedor = ") + cuenta);
            if (fila) {
                encontrado();
            } else if (!tail.left() && CodArticulo.contains(QLatin1Char('.'))) {
                // The supplier's code as typed; the found article's own code goes back.
                if (intento(QStringLiteral("SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = ") +
                            lookup::Literal(CodArticulo.trimmed()) + QStringLiteral(" AND CuentaProveedor = ") + cuenta))
                    encontrado();
            }
        }
    }

    // Handed back before the business-unit check, so a refused article still leaves its row, code
    // and description behind. Callers must go by the return value.
    RsResultado = rs;
    tail.step([&] {
        if (rs.State() != 0 && !rs.Eof())
            DescArticulo = UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Descripcion"))).toString();
    });
    tail.step([&] {
        if (!resultado || !gRazonSocialPorUneg || !lookup::Corre(lookup::ProgramasVentas()))
            return;
        // These voucher types accept articles of any business unit.
        if (UtilTexto::EstaEnLista(TipoComprobante, QStringLiteral("FP"), QStringLiteral("NCFP"), QStringLiteral("NP")))
            return;
        const QVariant tipo = rs.Fields(QStringLiteral("idTipo")).Value();
        // An article without a type belongs to no particular unit and is accepted.
        if (tipo.isNull() || tipo.toString().compare(gUNegocio, Qt::CaseInsensitive) == 0)
            return;
        if (ModoUNegocio == 0) {
            ui::MsgBox(QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"), vb::vbOKOnly);
            resultado = false;
        } else if (ModoUNegocio == 1) {
            // Tells the caller that an article of another unit was let through. If the same
            // variable is passed again, the value 2 accepts further ones without a message.
            ModoUNegocio = 2;
        }
    });
    return resultado;
}

// Article code first, no supplier lookup, and business-unit mode 0, which refuses. Quantity and
// batch are still split off but lost: "3*101" finds article 101 and the 3 is dropped.
bool ExisteArticulo(QString &CodArticulo, ado::Recordset &RsResultado, bool SoloLectura)
{
    bool primero = false;
    QString desc, unidad, lote;
    double cantidad = 0;
    vb::Moneda importe;
    short modo = 0;
    return ExisteArticulo(CodArticulo, RsResultado, SoloLectura, primero, desc, QString(), unidad, QString(), cantidad,
                          importe, lote, QString(), modo);
}
