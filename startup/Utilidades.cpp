/*
 * Shared helpers for files, yes/no texts, exchange rates, money texts and the server's date. The
 * file helpers turn each path into a local one before touching the disk, and copying first drops
 * the double quotes. The rate and the server's date are read through gConexion in separate steps
 * of a skipping tail, so a failed step leaves its variable at the starting value and the code
 * after it picks the fallback. Those starting values are therefore part of the logic.
 */
#include "startup/Utilidades.h"

#include "data/DB_Dll.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString SinComillas(const QString &ruta)
{
    QString r = ruta;
    r.remove(QLatin1Char('"'));
    return r;
}

// A date-time text as the engine's own literal, so the comparison does not
// depend on the server's regional settings; a text that is no date is
// passed quoted as it is.
QString LiteralFechaTexto(const QString &texto)
{
    // Two readers are tried in order and the first to accept the trimmed text decides; only when
    // both refuse it is the text quoted, and then untrimmed.
    if (auto f = data::LeeFechaEstricta(texto.trimmed()))
        return gConexion->Dialecto().LiteralFecha(*f);
    QDateTime dt;
    if (vb::ParseDateText(texto.trimmed(), dt))
        return gConexion->Dialecto().LiteralFecha(dt);
    return data::DialectoSql::LiteralTexto(texto);
}

} // namespace

bool ExisteArchivo(const QString &Ruta)
{
    const QString local = util::UtilSistema::RutaLocal(Ruta);
    // A folder is no file; a pipe or a device would hold the open below.
    if (local.isEmpty() || !QFileInfo(local).isFile())
        return false;
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.close();
    return true;
}

bool ExisteArchivoSinComillas(const QString &Ruta)
{
    return ExisteArchivo(SinComillas(Ruta));
}

bool EsVerdadero(const QString &Texto, const QVariant &PorDefecto)
{
    // An invalid or Null default counts as False and never reaches CBool.
    const bool defecto = PorDefecto.isValid() && !PorDefecto.isNull() && vb::CBool(PorDefecto);
    return data::EsVerdadero(Texto, defecto);
}

QString FmtFechaHora()
{
    return QStringLiteral("dd/mm/yy hh:mm");
}

QString FmtFecha()
{
    return QStringLiteral("dd/mm/yy");
}

QString FmtHora()
{
    return QStringLiteral("hh:mm");
}

vb::Moneda CotizacionMoneda(QString &Moneda, QString &FechaHora)
{
    // Trimmed in the caller's variable before the early return, so an empty code still changes
    // Moneda but leaves FechaHora as it was.
    Moneda = Moneda.trimmed();
    if (Moneda.isEmpty())
        return vb::Moneda(1);
    if (FechaHora.trimmed().isEmpty())
        FechaHora = vb::Format(QVariant(QDateTime(vb::Date(), QTime(0, 0))), QStringLiteral("Short Date"));

    // The comparison is exact, so "01" or "6" gives 0, which ends in a rate of 1 on both paths
    // below.
    const int codigo = Moneda == QLatin1String("1") || Moneda == QLatin1String("2") || Moneda == QLatin1String("3")
            || Moneda == QLatin1String("4") || Moneda == QLatin1String("5")
        ? Moneda.toInt()
        : 0;
    // The empty first entry lets the currency code index the array directly: code 3 reads moneda3.
    const QString columnas[] = {QString(), QStringLiteral("Moneda1"), QStringLiteral("moneda2"),
                                QStringLiteral("moneda3"), QStringLiteral("moneda4"), QStringLiteral("moneda5")};
    // A row that is found but holds Null in the column returns this 0; the rate 1 comes only from
    // the explicit assignments below.
    vb::Moneda cotizacion(0);
    auto tail = vb::Tail::Skipping(QStringLiteral("CotizacionMoneda"));
    ado::Recordset rs;
    const QString literal = LiteralFechaTexto(FechaHora);

    // A rate read from a row; Null leaves the starting 0.
    auto lee = [&](int cod) {
        tail.step([&] {
            const QVariant v = rs.Fields(columnas[cod]).Value();
            if (v.isValid() && !v.isNull())
                cotizacion = vb::CCur(v);
        });
    };

    bool exacta = false;
    tail.step([&] {
        gConexion->AbrirRecordset(QStringLiteral("select * from ta_cotizacion  with(nolock)  where fecha_hora = ") + literal,
                                  rs);
    });
    // The state is tested first because the open above may have failed; exacta then stays false
    // and the earlier-date query is tried.
    tail.step([&] { exacta = rs.State() == ado::adStateOpen && !rs.Bof(); });
    if (exacta) {
        // On an exact row, codes 0 and 1 give 1 without reading a column.
        if (codigo >= 2)
            lee(codigo);
        else
            cotizacion = vb::Moneda(1);
    } else {
        // The same recordset serves the second query, so it is closed first. With rows for 8 and 9
        // March and a request for 10 March, the descending order brings the row of the 9th.
        tail.step([&] { gConexion->CierraRecordset(rs); });
        bool anterior = false;
        tail.step([&] {
            gConexion->AbrirRecordset(QStringLiteral("select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < ")
                                          + literal + QStringLiteral(" order by fecha_hora desc"),
                                      rs);
        });
        tail.step([&] { anterior = rs.State() == ado::adStateOpen && !rs.Bof(); });
        // No row, a failed read or a code outside 1 to 5: no rate, so 1.
        if (!anterior || codigo == 0)
            cotizacion = vb::Moneda(1);
        else
            lee(codigo);
    }
    tail.step([&] { gConexion->CierraRecordset(rs); });
    return cotizacion;
}

QVariant FmtMoneda(const QString &Valor, int Decimales, bool Miles)
{
    constexpr int kDecimalesMaximos = 20;
    // The order of these tests matters, because the setting behind -1 can itself yield 0 or a
    // negative count that the later tests must still resolve.
    if (Decimales == -3)
        return QVariant(Valor);
    if (Decimales == -1) {
        // The setting's value bounded: money carries 4 decimals, and a
        // pattern of millions of zeros (or an undefined conversion) helps nobody.
        const double ajuste = vb::Val(gCantidadDecimales);
        // A setting of "2.7" gives 2 and "50" gives 20; one below -3 gives 0, which the next test
        // turns into the system's currency digits.
        Decimales = ajuste > kDecimalesMaximos ? kDecimalesMaximos : ajuste < -3 ? 0 : int(ajuste);
    }
    if (Decimales == 0)
        Decimales = vb::CurrentRegional().currencyDigits;
    // Must come after the test for 0: turned into 0 any earlier, -2 would pick up the currency
    // digits instead of showing none.
    if (Decimales == -2)
        Decimales = 0;
    if (Decimales < 0)
        Decimales = 0;
    QString patron = Miles ? QStringLiteral("###,###,###,###0.") : QStringLiteral("############0.");
    patron += QString(Decimales, QLatin1Char('0'));
    // The amount is rounded to at most four places while the pattern keeps the requested count, so
    // six decimals show four rounded ones and two zeros.
    const vb::Moneda monto = vb::Round(util::UtilTexto::TextoAMoneda(Valor), Decimales > 4 ? 4 : Decimales);
    QString texto = vb::Format(QVariant::fromValue(monto), patron);
    // The pattern ends in its decimal point when no decimals are asked for, so "1,234." loses its
    // last character here; the separator may be a comma under other regional settings.
    if (Decimales == 0 && (texto.endsWith(QLatin1Char('.')) || texto.endsWith(QLatin1Char(','))))
        texto.chop(1);
    return QVariant(texto);
}

bool CopiarArchivo(const QString &Origen, const QString &Destino)
{
    if (!ExisteArchivoSinComillas(Origen))
        return false;
    QFile origen(util::UtilSistema::RutaLocal(SinComillas(Origen)));
    const QString rutaDestino = util::UtilSistema::RutaLocal(SinComillas(Destino));
    // Opening the destination would empty the source itself.
    const QString canonico = QFileInfo(rutaDestino).canonicalFilePath();
    // The canonical path is empty for a destination that does not exist yet, so a new file goes on
    // to the copy. Copying a file onto itself, also through a link, counts as done.
    if (!canonico.isEmpty() && canonico == QFileInfo(origen.fileName()).canonicalFilePath())
        return true;
    // Written aside and put in place whole: a failed copy keeps the old file.
    QSaveFile destino(rutaDestino);
    // A folder that takes no new file still lets its file be overwritten.
    destino.setDirectWriteFallback(true);
    if (!origen.open(QIODevice::ReadOnly))
        return false;
    if (!destino.open(QIODevice::WriteOnly))
        return false;
    QByteArray bloque;
    while (!origen.atEnd()) {
        // Blocks of 65536 bytes keep the memory used independent of the file's size.
        bloque = origen.read(1 << 16);
        if (bloque.isEmpty() && origen.error() != QFileDevice::NoError)
            return false;
        if (destino.write(bloque) != bloque.size())
            return false;
    }
    // The new content replaces the destination only here; when a temporary file is in use, the
    // returns above drop it.
    return destino.commit();
}

QDateTime FechaServidor()
{
    QDateTime fecha;
    auto tail = vb::Tail::Skipping(QStringLiteral("FechaServidor"));
    ado::Recordset rs;
    tail.step([&] { gConexion->AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs); });
    tail.step([&] {
        if (rs.State() == ado::adStateOpen && !rs.Bof()) {
            const QVariant v = rs.Fields(QStringLiteral("fecha")).Value();
            QDateTime dt = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : vb::CDate(v);
            // Rebuilt from whole seconds, so 10:15:30.750 becomes 10:15:30.
            if (dt.isValid())
                fecha = QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
        }
    });
    tail.step([&] { gConexion->CierraRecordset(rs); });
    // An invalid date stands for every failure above: no connection, no row or an unusable value.
    if (!fecha.isValid()) {
        // No row, or the query failed: the same fallback.
        if (gUtilizarFechaDia) {
            tail.step([&] {
                const QString op = Cfg(QStringLiteral("FECHAOPERHASTA"));
                if (vb::IsDate(QVariant(op)))
                    fecha = vb::CDate(QVariant(op));
            });
        }
        // Also reached when FECHAOPERHASTA is no date or its conversion failed, so the result does
        // not depend on that setting being filled in.
        if (!fecha.isValid())
            fecha = vb::Now();
    }
    return fecha;
}

void AbrirDocumento(const QString &Ruta, bool Minimizado)
{
    QString ruta = Ruta;
    // A path with blanks is quoted to stay in one piece; one that already holds a quote is left
    // alone, so it is not quoted twice.
    if (!ruta.contains(QLatin1Char('"')) && ruta.contains(QLatin1Char(' ')))
        ruta = QLatin1Char('"') + ruta + QLatin1Char('"');
    util::UtilSistema::EjecutarShell(0, QString(), ruta, QString(), QString(), Minimizado ? 6 : 0);
}
