#include "articles/AccionesMasivas.h"

#include "data/DB_Dll.h"
#include "platform/ado/StatementPump.h"
#include "lookup/Def_QConsulta.h"
#include "platform/ui/Interaction.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

namespace acciones {

namespace {

using util::UtilTexto;

const QString kAtencion = QStringLiteral("Atencion");
const QString kAvisoOperador = QStringLiteral("Aviso al Operador");

QString PromptDestino()
{
    const QString &n = vb::vbCrLf;
    return QStringLiteral("Ingrese el destino de la comanda") + n + QStringLiteral("Posibles Valores : ") + n + n +
           QStringLiteral("C = Cocina") + n + n + QStringLiteral("B = Bar/Barra") + n + n +
           QStringLiteral("R = Barra 2") + n + n + QStringLiteral("N = Ninguno");
}

QString PromptDestinoIncorrecto()
{
    const QString &n = vb::vbCrLf;
    return QStringLiteral("El valor ingresado no es correcto. ") + n + QStringLiteral("Posibles Valores : ") + n +
           QStringLiteral("C = Cocina") + n + QStringLiteral("B = Bar/Barra") + n + QStringLiteral("R = Barra 2 ") +
           n + QStringLiteral("N = Ninguno") + n + QStringLiteral("Ingrese el Valor correcto") + n +
           QStringLiteral("\u00BFReintentar?");
}

QString NombreMarca(const QString &letra)
{
    if (letra == QLatin1String("C"))
        return QStringLiteral("Cocina");
    if (letra == QLatin1String("B"))
        return QStringLiteral("Barra");
    if (letra == QLatin1String("R"))
        return QStringLiteral("Barra 2");
    return QString();
}

bool Reintentar(const QString &pregunta)
{
    return ui::MsgBox(pregunta, vb::vbYesNo | vb::vbQuestion, kAvisoOperador) == vb::vbYes;
}

// The description of the main connection's first error, the list cleared;
// empty when the last statement left none.
QString PrimerError()
{
    ado::Errors &errs = gConexion->gCnn.Errors();
    if (errs.Count() == 0)
        return QString();
    QString d = errs(0).Description();
    // The operator's Cancelar while the action waited for the database.
    if (errs(0).Number() == ado::kOperationCanceled)
        d = QStringLiteral("Acción cancelada mientras esperaba la base de datos.");
    if (d.isEmpty())
        d = QStringLiteral("Error %1").arg(errs(0).NativeError());
    errs.Clear();
    return d;
}

// A code between apostrophes: codes come from the grid, the settings and
// the category table, and an apostrophe in one must not end the literal.
QString Lit(const QString &codigo, int ancho)
{
    QString t = UtilTexto::AlinearDerecha(codigo, ancho);
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

} // namespace

QString SentenciaQuitarDeLista(const QString &codigo, const QString &lista)
{
    return QStringLiteral(" DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '") + Lit(codigo, 25) +
           QStringLiteral("' AND IDLISTA='") + Lit(lista, 4) + QLatin1Char('\'');
}

QString SentenciaDestino(const QString &codigo, const QString &letra)
{
    return QStringLiteral(" UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = '") + letra +
           QStringLiteral("' WHERE IDARTICULO = '") + Lit(codigo, 25) + QLatin1Char('\'');
}

QString SentenciaRubro(const QString &codigo, const QString &rubro)
{
    return QStringLiteral(" UPDATE V_MA_ARTICULOS SET IDRUBRO = '") + Lit(rubro, 4) +
           QStringLiteral("' WHERE IDARTICULO = '") + Lit(codigo, 25) + QLatin1Char('\'');
}

Resultado RealizaAccion(const QStringList &codigosGrilla, const QString &Accion, const QString &listaDefecto,
                        AvisoProgreso *aviso)
{
    Resultado res;
    QStringList codigos;
    for (const QString &c : codigosGrilla)
        if (!c.trimmed().isEmpty())
            codigos << c.trimmed();
    if (codigos.isEmpty())
        return res;

    const QString lista = UtilTexto::AlinearDerecha(listaDefecto, 4);
    const QString listaTexto = codigos.join(QLatin1Char(','));
    bool confirmado = false;
    bool termina = false;
    QString valor;
    QString &lote = res.lote;

    auto cierraAviso = [&] {
        if (aviso)
            aviso->Cerrar();
    };
    vb::Tail tail(QStringLiteral("RealizaAccion"), [&](const vb::ErrorVB &e, const QString &rutina) {
        cierraAviso();
        return util::DialogoError(e, vb::vbAbortRetryIgnore | vb::vbCritical, rutina);
    });

    auto pasoB = [&](const QString &codigo) {
        const QString pregunta = QStringLiteral("Esta seguro de quitar de la lista ") + lista +
                                 QStringLiteral(" los siguients articulos") + vb::vbCrLf + listaTexto;
        if (ui::MsgBox(pregunta, vb::vbYesNo, kAtencion) == vb::vbYes)
            lote += vb::vbCrLf + SentenciaQuitarDeLista(codigo, lista);
    };

    auto pasoC = [&](const QString &codigo) {
        if (confirmado) {
            lote += vb::vbCrLf + SentenciaDestino(codigo, valor);
            return;
        }
        for (;;) {
            const QString r = ui::InputBox(PromptDestino(), QStringLiteral("Ingrese el valor solicitado"),
                                           QStringLiteral("Ingrese el valor"))
                                  .trimmed();
            if (r.isEmpty()) {
                if (Reintentar(QStringLiteral("Debe ingresar un valor. \u00BFReintentar?")))
                    continue;
                termina = true;
                return;
            }
            if (r != QLatin1String("C") && r != QLatin1String("B") && r != QLatin1String("R") &&
                r != QLatin1String("N")) {
                if (Reintentar(PromptDestinoIncorrecto()))
                    continue;
                termina = true;
                return;
            }
            const QString pregunta = QStringLiteral("Esta seguro de poner la marca ") + NombreMarca(r) +
                                     QStringLiteral(" los siguients articulos") + vb::vbCrLf + listaTexto;
            if (ui::MsgBox(pregunta, vb::vbYesNo, kAtencion) == vb::vbYes) {
                confirmado = true;
                valor = r;
                lote = SentenciaDestino(codigo, r);
            }
            return;
        }
    };

    auto pasoR = [&](const QString &codigo) {
        if (confirmado) {
            lote += vb::vbCrLf + SentenciaRubro(codigo, valor);
            return;
        }
        QString tabla = QStringLiteral("V_TA_RUBROS");
        QString descripcion, elegido, extra, filtro;
        ConsultaPorTabla(tabla, descripcion, elegido, extra, true, filtro);
        if (elegido.trimmed().isEmpty()) {
            termina = true;
            return;
        }
        confirmado = true;
        valor = elegido.trimmed();
        lote = SentenciaRubro(codigo, valor);
    };

    for (const QString &codigo : codigos) {
        if (confirmado && aviso) {
            if (!tail.step([&] {
                    aviso->Inicio(QStringLiteral("Asignando Datos"), false);
                    aviso->Mostrar(QStringLiteral("Asignando Datos"), codigo);
                }))
                break;
        }
        const bool sigue = tail.step([&] {
            if (Accion == QLatin1String("B"))
                pasoB(codigo);
            else if (Accion == QLatin1String("C"))
                pasoC(codigo);
            else if (Accion == QLatin1String("R"))
                pasoR(codigo);
        });
        if (!sigue)
            break;
        if (termina)
            return res;
    }
    if (tail.left()) {
        res.fin = Fin::Abandonado;
        return res;
    }
    if (lote.trimmed().isEmpty())
        return res;

    // One transaction: a statement that fails takes the whole batch back.
    QString error;
    auto skip = vb::Tail::Skipping();
    gConexion->gCnn.Errors().Clear();
    auto corre = [&] {
        skip.step([&] { gConexion->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION") + vb::vbCrLf + lote); });
        error = PrimerError();
        if (error.isEmpty()) {
            skip.step([&] { gConexion->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")); });
            error = PrimerError();
        }
        if (!error.isEmpty()) {
            skip.step([&] { gConexion->EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); });
            // A lost link leaves the batch's lock to the server until the
            // connection closes: opened again before the box waits.
            if (gConexion->EnlacePerdido())
                gConexion->ReintentaConectar();
            gConexion->gCnn.Errors().Clear();
        }
    };
    if (aviso)
        aviso->Espera(corre);
    else
        corre();
    if (!error.isEmpty()) {
        cierraAviso();
        res.fin = Fin::Fallido;
        tail.step([&] {
            ui::MsgBox(error + vb::vbCrLf + vb::vbCrLf + QStringLiteral("No se modificó ningún artículo."),
                       vb::vbOKOnly);
        });
        return res;
    }
    cierraAviso();
    res.fin = Fin::Aplicado;
    tail.step([&] { ui::MsgBox(QStringLiteral("Proceso Finalizado!."), vb::vbOKOnly); });
    return res;
}

} // namespace acciones
