// The shared module's routines over the lookup service's definitions file
// (gClsCons3's gRutaMascaraConsultas, the stock flag): the file's format in
// MascarasConsulta.cpp needs nothing of the service, so these few sit above
// it, beside the service.
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorVB.h"

#include <QFileInfo>

using util::UtilTexto;

// Appends without looking at what the file holds, so a second call on the same file leaves the
// eleven records there twice.
void CreaConsultasDefault()
{
    consultas::AgregaMascaras(gClsCons3->gRutaMascaraConsultas, consultas::MascarasDefault());
}

// The columns and the widths are parallel lists, seven entries for the first table and nine for
// the second; a column added to one needs its width added at the same place in the other.
void AgregaConsultasTropa(const QString &Tabla)
{
    MascaraConsulta m;
    QString anchos;
    if (Tabla.compare(QStringLiteral("v_mv_tropa"), Qt::CaseInsensitive) == 0) {
        m = {QStringLiteral("TROPA"), Tabla,
             QStringLiteral("|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"), {}};
        anchos = QStringLiteral("1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|");
    } else if (Tabla.compare(QStringLiteral("V_MV_TROPA_STOCK"), Qt::CaseInsensitive) == 0) {
        m = {QStringLiteral("TROPA_STOCK"), Tabla,
             QStringLiteral("|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|"), {}};
        anchos = QStringLiteral("1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|");
    } else {
        return;
    }
    try {
        // The record goes first, and widths are stored only once it is in the file.
        consultas::AgregaMascaras(gClsCons3->gRutaMascaraConsultas, {m});
    } catch (const vb::ErrorVB &) {
        return; // appending the livestock records is best effort
    }
    GrabaAnchosConsulta(Tabla, anchos);
}

// PrimerCampo is emptied at the start and stays empty when no record matches, even if ListaCampos
// keeps the caller's text.
void CamposDeMascara(const QString &Tabla, QString &ListaCampos, QString &PrimerCampo, int)
{
    PrimerCampo.clear();
    const bool esStk = Tabla.trimmed().compare(QStringLiteral("STK_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
    auto desdeRegistro = [&](const MascaraConsulta &m) {
        QString lista = UtilTexto::LimpiaTexto(m.ColumnasConsulta);
        QString prefijo;
        if (esStk)
            prefijo = QStringLiteral("STK_MA_ARTICULOS.");
        else if (Tabla.trimmed().compare(QStringLiteral("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0)
            prefijo = QStringLiteral("V_MA_ARTICULOS.");
        if (!prefijo.isEmpty()) {
            // The closing bar has to go before the replacement, or it would become a comma and a
            // prefix with no column. For V_MA_ARTICULOS, "|DESCRIPCION|IDARTICULO|" ends as
            // "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO", and PrimerCampo is the part
            // before the comma.
            if (lista.endsWith(QLatin1Char('|')))
                lista.chop(1);
            lista = UtilTexto::ReemplazaTexto(lista, QStringLiteral("|"), QLatin1Char(',') + prefijo).trimmed();
        } else {
            lista = UtilTexto::ReemplazaTexto(lista, QStringLiteral("|"), QStringLiteral(",")).trimmed();
        }
        if (lista.startsWith(QLatin1Char(',')))
            lista.remove(0, 1);
        if (lista.endsWith(QLatin1Char(',')))
            lista.chop(1);
        ListaCampos = lista;
        // A single column is the first column.
        const qsizetype coma = lista.indexOf(QLatin1Char(','));
        PrimerCampo = coma < 0 ? lista : lista.left(coma);
    };
    const QString ruta = gClsCons3->gRutaMascaraConsultas;
    if (QFileInfo(ruta).isFile()) {
        // Read record by record up to the match: a file of any size is
        // never held whole.
        bool deArticulos = false;
        const std::optional<MascaraConsulta> m = consultas::PrimeraMascara(ruta, [&](const MascaraConsulta &r) {
            const QString t = consultas::LimpiaCampo(r.TablaConsulta);
            if (t.compare(Tabla.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
            // The stock table also accepts the record of V_MA_ARTICULOS, whichever of the two
            // comes first in the file. The flag tells them apart afterwards, as only the borrowed
            // record gets the extra columns.
            deArticulos = esStk && t.compare(QStringLiteral("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
            return deArticulos;
        });
        if (m) {
            desdeRegistro(*m);
            // Added after desdeRegistro has set PrimerCampo, so the first column is unaffected;
            // these names carry no table prefix.
            if (deArticulos)
                ListaCampos += lookup::MostrarStockEnConsultas() ? QStringLiteral(",Deposito,Stock,PuntoPedido")
                                                                 : QStringLiteral(",Deposito");
        }
    }
    // Covers both no match with a blank text from the caller and a record whose column list is
    // blank, so the select list is never empty.
    if (ListaCampos.trimmed().isEmpty())
        ListaCampos = QStringLiteral("*");
}
