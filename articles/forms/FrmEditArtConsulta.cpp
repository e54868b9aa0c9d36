// The article edit form's lookup of the focused field (toolbar CONSULTAR):
// the lookup its Tag names, the chosen value written into the box and the
// box confirmed as with Enter.
#include "articles/forms/FrmEditArt.h"

#include "lookup/Def_QConsulta.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/SubConsultaLike.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"

#include <QLineEdit>

using util::UtilTexto;

void FrmEditArt::ConsultarCampo()
{
    QLineEdit *campo = CampoActual;
    if (!campo)
        return;
    const QString tag = util::Tag(campo);
    if (tag.isEmpty())
        return;
    auto es = [&](const char *t) { return tag.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    QString resultado;
    if (es("ConsLotes")) {
        return;
    } else if (es("CLASES_PRECIOS")) {
        gClsCons3->CampoDevuelto.clear();
        const QString elegido = gClsCons3->MenuOpciones(
            QStringLiteral("Clases de Precios"),
            {QStringLiteral("Costo"), QStringLiteral("Precio1"), QStringLiteral("Precio2"), QStringLiteral("Precio3"),
             QStringLiteral("Precio4"), QStringLiteral("Precio5"), QStringLiteral("Precio6"), QStringLiteral("Precio7"),
             QStringLiteral("Precio8")});
        if (!elegido.isEmpty())
            resultado = elegido.compare(QLatin1String("Costo"), Qt::CaseInsensitive) == 0 ? QStringLiteral("0") : elegido.right(1);
    } else if (es("FECHA")) {
        QString fecha = campo->text();
        UtilTexto::ElegirFecha(fecha);
        resultado = fecha;
    } else if (es("V_TA_FAMILIAS")) {
        gClsCons3->CampoDevuelto = QStringLiteral("IDFAMILIA");
        gClsCons3->ConsultaSearch(QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"), nullptr,
                                  QString(), nullptr, nullptr, QString(), true);
        resultado = gClsCons3->ValorDevuelto.toString();
        if (resultado.isEmpty())
            return;
        if (QLineEdit *t = txtFields_[size_t(IndiceCampoActual)])
            t->setText(resultado);
    } else if (es("V_MA_ARTICULOS")) {
        QString tabla = QStringLiteral("V_MA_Articulos");
        // A search that ends before its list shows (a key required and none
        // typed, an error abandoned) leaves nothing chosen, not the value of
        // an earlier lookup.
        gClsCons3->ValorDevuelto = QString();
        SubConsultaLike(tabla, campo->text(), resultado, false, ConsultaPorCodigo_, QString());
        gClsCons3->CampoDevuelto = QStringLiteral("IdArticulo");
        resultado = gClsCons3->ValorDevuelto.toString();
    } else if (es("MA_CUENTAS")) {
        QString tabla = QStringLiteral("ma_cuentas");
        const QString f = util::DataField(campo);
        const bool contable = f.compare(QLatin1String("CUENTACONTABLE"), Qt::CaseInsensitive) == 0 ||
                              f.compare(QLatin1String("CUENTACONTABLEC"), Qt::CaseInsensitive) == 0;
        SubConsultaLike(tabla, campo->text(), resultado, false, false,
                        contable ? QStringLiteral("  TITULO = 0 ") : QStringLiteral("  TIPOVISTA = 'PR' "));
    } else {
        QString tabla = tag, descripcion, codigo, extra, condicion;
        ConsultaPorTabla(tabla, descripcion, codigo, extra, true, condicion);
        resultado = codigo;
    }
    if (resultado.trimmed().isEmpty())
        return;
    if (es("COMPROBANTES"))
        return;
    campo->setText(resultado.trimmed());
    if (campo->objectName().compare(QLatin1String("txtfields"), Qt::CaseInsensitive) == 0)
        txtFields_KeyDown(IndiceCaja(campo), vb::vbKeyReturn, 0);
}

