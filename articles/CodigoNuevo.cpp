#include "articles/CodigoNuevo.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/ExisteArticulo.h"
#include "platform/util/UtilTexto.h"

#include <QCoreApplication>

#include <optional>

namespace codigos {
namespace {

constexpr int kAncho = 25;

const QString kSoloDigitos = QStringLiteral(" AND LTRIM(IDARTICULO) NOT LIKE '%[^0-9]%'");

// The codes of one search read through the data layer: a read that failed
// (given up after the data layer's report) marks the whole search failed.
class Lector {
public:
    Lector() : fallosAntes_(gConexion->FallosSinReconexiones()) {}

    // The first IDARTICULO the statement gives; none when it gives no row
    // or the read failed.
    std::optional<QString> Primero(const QString &sql)
    {
        if (fallida_)
            return std::nullopt;
        ado::Recordset rs;
        gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        if (rs.State() != ado::adStateOpen) {
            fallida_ = true;
            return std::nullopt;
        }
        return rs.Eof() ? std::optional<QString>() : data::TextoCampo(rs.Fields(QStringLiteral("IDARTICULO")).Value());
    }

    // The existence checks report a failed read only in the data layer's
    // count of reads given up.
    bool Fallida()
    {
        if (gConexion->FallosSinReconexiones() != fallosAntes_)
            fallida_ = true;
        return fallida_;
    }

private:
    long fallosAntes_;
    bool fallida_ = false;
};

// Codes of digits only with the same number of leading blanks lie between
// blanks + "0...0" and blanks + "9...9", and fewer blanks sort above more:
// each width is one descending walk of the code's index from its top,
// stopped at the first code of digits only, instead of a walk over every
// code that sorts above the numbers (codes with letters). The largest such
// code, trimmed ("" when none); with sinCero only codes not beginning
// with 0.
QString MayorDeAncho(Lector &lector, int masAncho, bool sinCero)
{
    for (int largo = masAncho; largo >= 1; --largo) {
        const QString blancos(kAncho - largo, QLatin1Char(' '));
        const QString desde = blancos + QLatin1Char(sinCero ? '1' : '0') + QString(largo - 1, QLatin1Char('0'));
        const QString hasta = blancos + QString(largo, QLatin1Char('9'));
        const std::optional<QString> c =
            lector.Primero(QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO >= '") + desde +
                           QStringLiteral("' AND IDARTICULO <= '") + hasta + QLatin1Char('\'') + kSoloDigitos +
                           QStringLiteral(" ORDER BY IDARTICULO DESC"));
        if (c)
            return c->trimmed();
    }
    return QString();
}

// The largest right-aligned code of digits only shorter than the width,
// trimmed; "" when there is none or a read failed.
QString MayorNumero(Lector &lector, bool conCeros)
{
    // No code of digits only is wider than the widest code that begins
    // with a blank (the one with the fewest blanks sorts above the others).
    const std::optional<QString> ancho = lector.Primero(QStringLiteral(
        "SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO >= ' ' AND IDARTICULO < '!' ORDER BY IDARTICULO DESC"));
    if (!ancho)
        return QString();
    qsizetype blancos = 0;
    while (blancos < ancho->size() && ancho->at(blancos) == QLatin1Char(' '))
        ++blancos;
    const int masAncho = int(qMin<qsizetype>(kAncho - 1, kAncho - blancos));
    QString codigo = MayorDeAncho(lector, masAncho, false);
    if (!conCeros && codigo.startsWith(QLatin1Char('0')))
        codigo = MayorDeAncho(lector, masAncho, true);
    return codigo;
}

// The largest code of digits only from desde (right-aligned) up to 25
// nines, the full-width ones included, trimmed.
std::optional<QString> MayorDesde(Lector &lector, const QString &desde, bool incluido)
{
    const std::optional<QString> c = lector.Primero(
        QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO ") +
        QLatin1String(incluido ? ">= " : "> ") + data::DialectoSql::LiteralTexto(desde) +
        QStringLiteral(" AND IDARTICULO <= '") + QString(kAncho, QLatin1Char('9')) + QLatin1Char('\'') + kSoloDigitos +
        QStringLiteral(" ORDER BY IDARTICULO DESC"));
    return c ? std::optional<QString>(c->trimmed()) : std::nullopt;
}

// a > b for two digit texts of any length.
bool MayorQue(const QString &a, const QString &b)
{
    QString x = a, y = b;
    while (x.size() > 1 && x[0] == QLatin1Char('0'))
        x.remove(0, 1);
    while (y.size() > 1 && y[0] == QLatin1Char('0'))
        y.remove(0, 1);
    if (x.size() != y.size())
        return x.size() > y.size();
    return x > y;
}

QString Alineado(const QString &codigo) { return util::UtilTexto::AlinearDerecha(codigo, kAncho); }

CodigoNuevo Fin(Lector &lector, Resultado resultado, const QString &codigo)
{
    if (lector.Fallida())
        return {Resultado::LecturaFallida, QString()};
    return {resultado, codigo};
}

} // namespace

QString SiguienteNumero(const QString &texto)
{
    const QString t = texto.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].unicode() >= '0' && t[n].unicode() <= '9')
        ++n;
    QString d = n ? t.left(n) : QStringLiteral("0");
    // Exact decimal increment, whatever the length; the width is kept.
    qsizetype i = d.size() - 1;
    for (; i >= 0 && d[i] == QLatin1Char('9'); --i)
        d[i] = QLatin1Char('0');
    if (i < 0)
        d.prepend(QLatin1Char('1'));
    else
        d[i] = QChar(d[i].unicode() + 1);
    return d;
}

CodigoNuevo BuscaCodigoNuevo(const BusquedaCodigo &busqueda)
{
    Lector lector;
    const QString mayor = MayorNumero(lector, busqueda.conCeros);
    if (lector.Fallida())
        return {Resultado::LecturaFallida, QString()};
    QString candidato = mayor.isEmpty() ? QStringLiteral("1") : SiguienteNumero(mayor);

    if (!busqueda.libre) {
        // Past 24 nines the number fills the code's whole width, where the
        // codes without a leading blank are: it follows the largest of those
        // of digits only, and nothing follows 25 nines within the width.
        if (candidato.size() == kAncho)
            if (const std::optional<QString> lleno = MayorDesde(lector, candidato, true))
                candidato = SiguienteNumero(*lleno);
        return Fin(lector, candidato.size() > kAncho ? Resultado::SinNumeroLibre : Resultado::Propuesto, candidato);
    }

    for (int paso = 0;; ++paso) {
        if (candidato.size() > kAncho)
            return Fin(lector, Resultado::SinNumeroLibre, candidato);
        if (paso >= kPasosBusquedaCodigo)
            return Fin(lector, Resultado::SinPasos, candidato);
        const bool tomado = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), Alineado(candidato),
                                                     QStringLiteral("IdArticulo"), nullptr, 8, QString(), true);
        if (lector.Fallida())
            return {Resultado::LecturaFallida, QString()};
        if (!tomado)
            break;
        // The largest number above the candidate, when one is there (another
        // workstation's new code, a full-width one); the search never stands
        // still: without one it moves on by one.
        QString siguiente = SiguienteNumero(candidato);
        if (const std::optional<QString> arriba = MayorDesde(lector, Alineado(candidato), false)) {
            const QString desdeArriba = SiguienteNumero(*arriba);
            if (MayorQue(desdeArriba, siguiente))
                siguiente = desdeArriba;
        }
        if (lector.Fallida())
            return {Resultado::LecturaFallida, QString()};
        candidato = siguiente;
        if (busqueda.progreso)
            busqueda.progreso(QStringLiteral("Buscando Codigo ") + Alineado(candidato));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QString codigo = Alineado(candidato);
    ado::Recordset rs;
    const bool resuelto = ExisteArticulo(codigo, rs, true);
    return Fin(lector, resuelto ? Resultado::Resuelto : Resultado::Propuesto, candidato);
}

} // namespace codigos
