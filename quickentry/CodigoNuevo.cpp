#include "quickentry/CodigoNuevo.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/ExisteArticulo.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"

#include <QCoreApplication>

namespace quickentry {
namespace {

// Right-aligned codes of digits only: a code with letters ('A100', above
// every number in text order) never stands for the largest number.
const QString kCalifica = QStringLiteral(" SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0"
                                         " AND LTRIM(IDARTICULO) NOT LIKE '%[^0-9]%'");

// The leading run of digits of the trimmed text ("" when none).
QString digitosIniciales(const QString &texto)
{
    const QString t = texto.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].unicode() >= '0' && t[n].unicode() <= '9')
        ++n;
    return t.left(n);
}

// a > b for two digit texts of any length.
bool mayor(const QString &a, const QString &b)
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

QVariant maximo(const QString &sql)
{
    ado::Recordset rs;
    gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true);
    const QVariant v = rs.Fields(QStringLiteral("MAXIMO")).Value();
    gConexion->CierraRecordset(rs);
    return v;
}

void rechaza(const QString &candidato)
{
    ui::MsgBox(QStringLiteral("Error al obtener el nuevo codigo ") + candidato +
                   QStringLiteral("\r\nNo se pudo dar de alta automaticamente"),
               vb::vbCritical, QStringLiteral("Atención"));
}

} // namespace

QString SiguienteNumero(const QString &texto)
{
    QString d = digitosIniciales(texto);
    if (d.isEmpty())
        d = QStringLiteral("0");
    const qsizetype ancho = d.size();
    // Exact decimal increment, whatever the length.
    qsizetype i = d.size() - 1;
    for (; i >= 0; --i) {
        if (d[i] == QLatin1Char('9')) {
            d[i] = QLatin1Char('0');
        } else {
            d[i] = QChar(d[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        d.prepend(QLatin1Char('1'));
    return d.size() < ancho ? d.rightJustified(ancho, QLatin1Char('0')) : d;
}

CodigoNuevo NuevoCodigoArticulo(const std::function<void(const QString &)> &progreso)
{
    using util::UtilTexto;
    CodigoNuevo r;
    const QVariant m =
        maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE") + kCalifica);
    QString candidato = m.isNull() || !m.isValid() ? QStringLiteral("1") : SiguienteNumero(m.toString());
    candidato = UtilTexto::AlinearDerecha(candidato, 25);
    for (int paso = 0;; ++paso) {
        if (candidato.size() > 25 || paso >= kPasosBusquedaCodigo) {
            rechaza(candidato);
            return r;
        }
        if (!gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), candidato, QStringLiteral("IdArticulo"), nullptr,
                                      8, QString(), true))
            break;
        // The largest qualifying code above the candidate; the search never
        // stands still: without a larger number it moves on by one.
        const QVariant arriba = maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE IDARTICULO > ") +
                                       data::DialectoSql::LiteralTexto(candidato) + QStringLiteral(" and") + kCalifica);
        QString siguiente = SiguienteNumero(candidato);
        if (arriba.isValid() && !arriba.isNull()) {
            const QString desdeMaximo = SiguienteNumero(arriba.toString());
            if (!digitosIniciales(arriba.toString()).isEmpty() && mayor(desdeMaximo, siguiente))
                siguiente = desdeMaximo;
        }
        candidato = UtilTexto::AlinearDerecha(siguiente, 25);
        if (progreso)
            progreso(QStringLiteral("Buscando Codigo ") + candidato);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QString codigo = candidato;
    ado::Recordset rs;
    if (ExisteArticulo(codigo, rs, true)) {
        rechaza(candidato);
        return r;
    }
    r.aceptado = true;
    r.codigo = candidato;
    return r;
}

} // namespace quickentry
