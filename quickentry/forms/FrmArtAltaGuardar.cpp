// The quick-entry form's saves: an existing article updated with its row of
// the default sale list in one transaction; a new article created with its
// reference rows, article row and price row in one transaction; then the
// picture, the scale code, the automatic barcode and the copy to the points
// of sale and the company group.
#include "quickentry/forms/FrmArtAlta.h"

#include "articles/ImagenArticulo.h"
#include "articles/ImporteLista.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/ParesSQL.h"
#include "data/ScriptTransaccional.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "quickentry/CodigoNuevo.h"
#include "quickentry/CodigosReferencia.h"
#include "replication/ActualizaGEmpresas.h"
#include "startup/Configuracion.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using util::UtilControles;
using util::UtilTexto;

namespace {

QString literal(const QString &t) { return data::DialectoSql::LiteralTexto(t); }
QString alinea(const QString &t, int ancho) { return UtilTexto::AlinearDerecha(t.trimmed(), ancho); }

bool esSi(const QString &clave) { return Cfg(clave).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0; }

QString claseVenta()
{
    const QString c = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
    return c.isEmpty() ? QStringLiteral("1") : c;
}

QString claseProveedor(bool retail)
{
    if (!retail)
        return QString();
    const QString c = Cfg(QStringLiteral("ClasePrecioListaProv")).trimmed();
    return c.isEmpty() ? QStringLiteral("1") : c;
}

// A typed amount as the write layer's number text (point as decimal mark).
QString montoTexto(const QString &texto) { return data::TextoCampo(UtilTexto::TextoAMoneda(texto).toDouble()); }

QString tipoLista() { return PrecioLista::EsProgramaCompras() ? QStringLiteral("C") : QStringLiteral("V"); }

// The scale code: the article code as a number of at least `digitos` digits.
QString CodigoBalanza(const QString &codigo, int digitos)
{
    const QString c = codigo.trimmed();
    return c.size() >= digitos ? c : c.rightJustified(digitos, QLatin1Char('0'));
}

// The check box of a field, by its DataField (nullptr when none).
const QCheckBox *Casilla(const std::array<QCheckBox *, 2> &casillas, const char *campo)
{
    const QCheckBox *hallada = nullptr;
    for (const QCheckBox *c : casillas)
        if (util::DataField(c).compare(QLatin1String(campo), Qt::CaseInsensitive) == 0)
            hallada = c;
    return hallada;
}

// A reference row (category, brand, unit) made sure of: inserted with its
// description when missing, its description set when present. Nothing for
// an empty code; the description is not blanked.
// A code just computed for a new description is inserted plainly, so a
// code another workstation took meanwhile fails the transaction.
void AgregaReferencia(ListaSentencias &s, const char *tabla, const char *tablaEscrita, const char *clave,
                      const QString &codigo, const QString &descripcionNueva, const QString &descripcion,
                      bool nuevo = false)
{
    if (codigo.trimmed().isEmpty())
        return;
    const QString t = QString::fromLatin1(tabla), te = QString::fromLatin1(tablaEscrita), k = QString::fromLatin1(clave);
    if (nuevo) {
        s.back() = QStringLiteral("insert into ") + te + QStringLiteral(" (") + k + QStringLiteral(", descripcion) values (") +
                   literal(codigo) + QLatin1Char(',') + literal(descripcionNueva) + QLatin1Char(')');
        s.emplace_back();
        return;
    }
    s.back() = QStringLiteral("if not exists(select ") + k + QStringLiteral(" from ") + t + QStringLiteral(" where ") + k +
               QStringLiteral(" = ") + literal(codigo) + QStringLiteral(") \r\n insert into ") + te + QStringLiteral(" (") + k +
               QStringLiteral(", descripcion) values (") + literal(codigo) + QLatin1Char(',') + literal(descripcionNueva) +
               QLatin1Char(')');
    s.emplace_back();
    if (descripcion.trimmed().isEmpty())
        return;
    s.back() = QStringLiteral("if exists(select ") + k + QStringLiteral(" from ") + t + QStringLiteral(" where ") + k +
               QStringLiteral(" = ") + literal(codigo) + QStringLiteral(") \r\n update ") + te +
               QStringLiteral(" set descripcion = ") + literal(descripcion) + QStringLiteral(" where ") + k +
               QStringLiteral(" = ") + literal(codigo);
    s.emplace_back();
}

} // namespace

// ---- update (and the new article of an opener that set mEsNuevo)

void FrmArtAlta::ActualizarDatos()
{
    Carga();
    int contador = 0; // the box whose value a run-time error is reported on
    vb::Tail tail(QStringLiteral("Actualizar Datos"), [&](const vb::ErrorVB &e, const QString &) {
        mHayError = true;
        const QLineEdit *caja = contador >= 0 && contador < int(txtFields_.size()) ? txtFields_[size_t(contador)] : nullptr;
        return MuestraErrorGrabacion(e, caja ? util::DataField(caja) : QString());
    });
    auto termina = [&] {
        // Any answer but retry, ignore or abort puts the focus on the box.
        if (tail.left() && tail.lastAnswer() != vb::vbAbort && contador >= 0 && contador < int(txtFields_.size()))
            txtFields_[size_t(contador)]->setFocus();
    };

    QString claseProv, tipo, codigo, tabla = QStringLiteral("v_ma_articulos");
    QString descRubro, descTipo, descUnidad, codRubro, codTipo, codUnidad;
    bool nuevoRubro = false, nuevoTipo = false, nuevaUnidad = false;
    ListaSentencias s(1);
    if (!tail.run({
            [&] {
                claseProv = claseProveedor(mRetail);
                tipo = tipoLista();
                codigo = Caja(QStringLiteral("idarticulo"))->text().trimmed();
                mIdLista = pIdLista;
                mPrecioClase = claseVenta();
            },
            [&] {
                descRubro = TxtDesc_[0]->text();
                descTipo = TxtDesc_[1]->text();
                descUnidad = TxtDesc_[2]->text();
                codRubro = Caja(QStringLiteral("IDRUBRO"))->text().trimmed();
                codTipo = Caja(QStringLiteral("IDTIPO"))->text().trimmed();
                codUnidad = Caja(QStringLiteral("IDUNIDAD"))->text().trimmed();
            },
            // A code comes from the description typed for it; a code the
            // operator typed stays when no description was given.
            [&] {
                if (!descRubro.trimmed().isEmpty())
                    codRubro = quickentry::ElCodigo(QStringLiteral("v_ta_rubros"), descRubro, &nuevoRubro);
            },
            [&] {
                if (!descTipo.trimmed().isEmpty())
                    codTipo = quickentry::ElCodigo(QStringLiteral("V_TA_TipoArticulo"), descTipo, &nuevoTipo);
            },
            [&] {
                if (!descUnidad.trimmed().isEmpty())
                    codUnidad = quickentry::ElCodigo(QStringLiteral("v_ta_unidad"), descUnidad, &nuevaUnidad);
            },
            [&] {
                if (codUnidad.trimmed().isEmpty())
                    codUnidad = QStringLiteral("UD");
                Caja(QStringLiteral("IDRUBRO"))->setText(alinea(codRubro, 4));
                Caja(QStringLiteral("IDTIPO"))->setText(alinea(codTipo, 4));
                Caja(QStringLiteral("IDUNIDAD"))->setText(alinea(codUnidad, 4));
            },
            // The reference rows go into the same transaction as the article.
            // Their descriptions stay as the lookup cleaned them: the whole
            // text (quotes, commas) would not be found by the next lookup,
            // which would then add another row at every save.
            [&] {
                AgregaReferencia(s, "v_ta_rubros", "v_ta_rubros", "idrubro", alinea(codRubro, 4),
                                 lblDesc_[0]->text() == QLatin1String("...") || nuevoRubro ? descRubro : lblDesc_[0]->text(),
                                 descRubro, nuevoRubro);
                AgregaReferencia(s, "v_ta_tipoArticulo", "v_ta_TipoArticulo", "idTipo", alinea(codTipo, 4),
                                 lblDesc_[1]->text() == QLatin1String("...") || nuevoTipo ? descTipo : lblDesc_[1]->text(),
                                 descTipo, nuevoTipo);
                const QString unidadNueva = descUnidad.trimmed().isEmpty() ? QStringLiteral("UNIDAD") : descUnidad;
                AgregaReferencia(s, "v_ta_unidad", "v_ta_unidad", "idunidad", alinea(codUnidad, 4),
                                 lblDesc_[2]->text() == QLatin1String("...") || nuevaUnidad ? unidadNueva : lblDesc_[2]->text(),
                                 descUnidad, nuevaUnidad);
            },
            // A weighable article without a barcode takes its scale code.
            [&] {
                const QCheckBox *pesable = Casilla(ChkFields_, "PESABLE");
                QLineEdit *barra = Caja(QStringLiteral("Codigo"));
                if (pesable && pesable->checkState() == Qt::Checked && barra->text().trimmed().isEmpty())
                    barra->setText(CodigoBalanza(codigo, mDigitosBalanza));
            },
        })) {
        termina();
        return;
    }

    // The article row, one pair per bound box.
    const bool mismaClase = claseProv.compare(mPrecioClase, Qt::CaseInsensitive) == 0;
    for (QLineEdit *t : txtFields_) {
        contador = util::Index(t);
        const QString campo = util::DataField(t);
        const QString texto = t->text().trimmed();
        auto igual = [&](const char *n) { return campo.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        if (!tail.step([&] {
                if (igual("IdArticulo"))
                    AgregaParSQL(QStringLiteral("IdArticulo"), alinea(texto, 25), QStringLiteral("'"), true);
                else if (igual("Descripcion") || igual("IdFamilia") || igual("CuentaProveedor") || igual("RutaImagen"))
                    AgregaParSQL(campo, texto, QStringLiteral("'"), false);
                else if (igual("Precio"))
                    AgregaParSQL(QStringLiteral("Precio") + mPrecioClase, texto, QStringLiteral("@"), false);
                else if (igual("IdUnidad") || igual("IdRubro") || igual("IdTipo"))
                    AgregaParSQL(campo, alinea(texto, 4), QStringLiteral("'"), false);
                else if (igual("Costo")) {
                    // In retail mode the supplier's class carries the cost;
                    // a column is named once when both classes are one.
                    if (mRetail && !mismaClase)
                        AgregaParSQL(QStringLiteral("Precio") + claseProv, texto, QStringLiteral("@"), false);
                    AgregaParSQL(QStringLiteral("Costo"), texto, QStringLiteral("@"), false);
                } else if (igual("Codigo"))
                    AgregaParSQL(QStringLiteral("CodigoBarra"), alinea(texto, 25), QStringLiteral("'"), false);
                else if (igual("TasaIVA"))
                    AgregaParSQL(QStringLiteral("TasaIVA"), texto, QStringLiteral("@"), false);
                else if (igual("CodigoArtProveedor"))
                    AgregaParSQL(QStringLiteral("CodigoArtProveedor"), alinea(texto, 25), QStringLiteral("'"), false);
                else if (!igual("Utl_P1") && !campo.trimmed().isEmpty())
                    AgregaParSegunTipo(rsArticulo, campo, t->text(), false);
            })) {
            termina();
            return;
        }
    }
    for (QCheckBox *c : ChkFields_) {
        contador = util::Index(c);
        if (util::DataField(c).trimmed().isEmpty())
            continue;
        if (!tail.step([&] {
                AgregaParSQL(util::DataField(c).trimmed(),
                             c->checkState() != Qt::Unchecked ? QStringLiteral("1") : QStringLiteral("0"),
                             QStringLiteral("'"), false);
            })) {
            termina();
            return;
        }
    }
    contador = 2;

    const QString codigo25 = alinea(Caja(QStringLiteral("idarticulo"))->text(), 25);
    const QString texto = Caja(QStringLiteral("Descripcion"))->text();
    auto caja = [&](const char *campo) { return Caja(QString::fromLatin1(campo))->text(); };
    // The article's new row of a list (the margin only for a row the update adds).
    auto insertaFilaLista = [&](const QString &lista4, bool conUtilidad) {
        AgregaParSQL(QStringLiteral("IDLISTA"), lista4, QStringLiteral("'"), true);
        AgregaParSQL(QStringLiteral("NOMBRE"),
                     gConexion->DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), lista4, QStringLiteral("Nombre"),
                                           QStringLiteral("IdLista"), 8, QString(), true, false),
                     QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("IDARTICULO"), codigo25, QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("COSTO"), montoTexto(caja("COSTO")), QStringLiteral("@"), false);
        AgregaParSQL(QStringLiteral("PRECIO") + mPrecioClase, montoTexto(caja("PRECIO")), QStringLiteral("@"), false);
        if (conUtilidad)
            AgregaParSQL(QStringLiteral("UTILIDAD"), caja("Utl_P1").trimmed(), QStringLiteral("@"), false);
        AgregaParSQL(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("@"), false);
        AgregaParSQL(QStringLiteral("TIPOLISTA"), tipo, QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), texto, QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("RUBRO"), alinea(caja("IdRubro"), 4), QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("Idunidad"), alinea(caja("IdUnidad"), 4), QStringLiteral("'"), false);
        ArmaSentenciaScript(gParesSQL, s, QStringLiteral("V_MA_PRECIOS"), false);
    };
    if (!tail.run({
            [&] {
                if (!mExiste && !mEsNuevo) {
                    gParesSQL.Borra();
                    return;
                }
                AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("'"), false);
                ArmaSentenciaScript(gParesSQL, s, tabla, mExiste,
                                    mExiste ? QStringLiteral(" Where IdArticulo = ") + literal(codigo25) : QString());
            },
            // The row of the default sale list.
            [&] {
                if (!mExiste)
                    return;
                tipo = tipoLista();
                pIdLista = PrecioLista::EsProgramaCompras() ? QString() : Cfg(QStringLiteral("MAVE_ListaPr"));
                mIdLista = pIdLista;
                if (mIdLista.trimmed().isEmpty())
                    return;
                const QString lista4 = alinea(mIdLista, 4);
                ado::Recordset rs;
                gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA=") + literal(lista4) +
                                              QStringLiteral(" AND IDARTICULO=") + literal(codigo25),
                                          rs, ado::Connection::Nothing(), 0, 1, -1, true);
                const bool hayFila = rs.State() != 0 && !rs.Eof();
                gConexion->CierraRecordset(rs);
                const QString precio = montoTexto(caja("PRECIO"));
                if (hayFila) {
                    AgregaParSQL(QStringLiteral("PRECIO") + mPrecioClase, precio, QStringLiteral("@"), true);
                    AgregaParSQL(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("Costo"), caja("COSTO").trimmed(), QStringLiteral("@"), false);
                    if (mRetail && !mismaClase)
                        AgregaParSQL(QStringLiteral("Precio") + claseProv, caja("COSTO").trimmed(), QStringLiteral("@"),
                                     false);
                    AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("@"), false);
                    AgregaParSQL(QStringLiteral("TIPOLISTA"), tipo, QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("UTILIDAD"), caja("Utl_P1").trimmed(), QStringLiteral("@"), false);
                    AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), texto, QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("RUBRO"), alinea(caja("IdRubro"), 4), QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("Idunidad"), alinea(caja("IdUnidad"), 4), QStringLiteral("'"), false);
                    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("V_MA_PRECIOS"), true,
                                        QStringLiteral(" Where IdArticulo = ") + literal(codigo25) +
                                            QStringLiteral(" AND IDLISTA = ") + literal(lista4));
                    return;
                }
                insertaFilaLista(lista4, true);
            },
            // A new article inherits the unit equivalences shared for its unit.
            [&] {
                if (!mEsNuevo || mExiste)
                    return;
                const QString u4 = literal(alinea(caja("IDUNIDAD"), 4));
                const QString a25 = literal(codigo25);
                ado::Recordset rs;
                gConexion->AbrirRecordset(
                    QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> ") + a25 +
                        QStringLiteral(" AND IDUNIDAD=") + u4 + QStringLiteral(" AND PARATODOS=1) OR (IDARTICULO <> ") + a25 +
                        QStringLiteral(" AND IDUNIDAD_EQUIV=") + u4 +
                        QStringLiteral(" AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE"),
                    rs, ado::Connection::Nothing(), 0, 1, -1, true);
                if (rs.State() == 0)
                    throw vb::ErrorVB(3704, QStringLiteral("Operation is not allowed when the object is closed."));
                for (; !rs.Eof(); rs.MoveNext()) {
                    const QVariant u = rs.Fields(QStringLiteral("IDUNIDAD")).Value();
                    const QVariant ue = rs.Fields(QStringLiteral("IDUNIDAD_EQUIV")).Value();
                    s.back() = QStringLiteral("delete s_ta_equiv where idarticulo = ") + a25 +
                               QStringLiteral(" and idunidad = ") + gConexion->SQLValue(u) +
                               QStringLiteral(" and IDUNIDAD_EQUIV = ") + gConexion->SQLValue(ue);
                    s.emplace_back();
                    AgregaParSQL(QStringLiteral("IdArticulo"), codigo25, QStringLiteral("'"), true);
                    AgregaParSQL(QStringLiteral("IdUnidad"), data::TextoCampo(u), QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("IDUNIDAD_EQUIV"), data::TextoCampo(ue), QStringLiteral("'"), false);
                    AgregaParSQL(QStringLiteral("Coeficiente"), rs.Fields(QStringLiteral("COEFICIENTE")).Value(),
                                 QStringLiteral("@"), false);
                    AgregaParSQL(QStringLiteral("PARATODOS"), QStringLiteral("1"), QStringLiteral("'"), false);
                    ArmaSentenciaScript(gParesSQL, s, QStringLiteral("S_TA_EQUIV"), false);
                }
                gConexion->CierraRecordset(rs);
                // Its row of the default list, in the same transaction (none
                // for a blank list).
                if (mIdLista.trimmed().isEmpty())
                    return;
                const QString lista4 = alinea(mIdLista, 4);
                insertaFilaLista(lista4, false);
            },
        })) {
        termina();
        return;
    }

    // One transaction: reference rows, article, list row, equivalences.
    mSentencias.clear();
    for (const QString &x : s)
        mSentencias << x;
    bool error = false;
    long nativo = 0;
    QString script, mensaje;
    GActualizarDatoScript(s, error, nativo, false, false, script, mensaje, true);
    mHayError = error;
    if (mHayError)
        return;

    // After the commit: the picture, the automatic barcode, then the copy
    // of the final row to the points of sale when the picture was stored.
    const bool conImagen = !imglogo_.isNull();
    tail.run({
        [&] {
            rsArticulo = ado::Recordset();
            gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE IDARTICULO = ") +
                                          literal(codigo25),
                                      rsArticulo, ado::Connection::Nothing(), 2, 3, -1, true);
            if (rsArticulo.State() == 0 || rsArticulo.Eof())
                return;
            rsArticulo.MoveFirst();
            bool cambia = false;
            if (conImagen) {
                const QString ruta = Caja(QStringLiteral("RutaImagen"))->text().trimmed();
                if (!ruta.isEmpty()) {
                    QString archivo;
                    if (Rt_ImgThumbs::GuardarImagenArticulo(mRutaImagenes, ruta, codigo25.trimmed(), 0, archivo, true)) {
                        rsArticulo.Fields(QStringLiteral("Imagen")).SetValue(QVariant());
                        rsArticulo.Fields(QStringLiteral("desdetrigger")).SetValue(1);
                        rsArticulo.Fields(QStringLiteral("RutaImagen")).SetValue(archivo);
                    }
                } else {
                    Rt_ImgThumbs::BorrarImagenArticulo(mRutaImagenes, codigo25.trimmed(), 0);
                }
                cambia = true;
            }
            // The identity number as barcode, only for an article without one.
            if (esSi(QStringLiteral("CodigoBarraAutomatico")) &&
                rsArticulo.Fields(QStringLiteral("codigobarra")).Value().toString().trimmed().isEmpty()) {
                rsArticulo.Fields(QStringLiteral("codigobarra"))
                    .SetValue(alinea(data::TextoCampo(rsArticulo.Fields(QStringLiteral("ID")).Value()), 25));
                cambia = true;
            }
            if (cambia)
                rsArticulo.Update();
        },
        [&] { gConexion->CierraRecordset(rsArticulo); },
        [&] {
            if (conImagen)
                ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal(codigo25));
        },
    });
    if (tail.left())
        termina();
}

// ---- the save command's road

void FrmArtAlta::AltaArticulos()
{
    Carga();
    vb::Tail tail(QStringLiteral("AltaArticulos"), [&](const vb::ErrorVB &e, const QString &rutina) {
        mHayError = true;
        return TrataError(e, std::nullopt, rutina);
    });
    QString barra, descripcion, clase, claseProv, encontrado;
    ado::Recordset rs;
    bool existente = false;
    if (!tail.run({
            [&] {
                claseProv = claseProveedor(mRetail);
                barra = Caja(QStringLiteral("Codigo"))->text().trimmed();
                descripcion = Caja(QStringLiteral("Descripcion"))->text().trimmed();
                clase = claseVenta();
            },
            [&] {
                if (!barra.isEmpty()) {
                    existente = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), alinea(barra, 25),
                                                         QStringLiteral("codigobarra"), &rs, 8, QString(), true);
                    if (existente)
                        encontrado = rs.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed();
                } else if (!descripcion.isEmpty()) {
                    existente = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), descripcion,
                                                         QStringLiteral("DESCRIPCION"), &rs, 8, QString(), true);
                    if (existente)
                        Caja(QStringLiteral("IdArticulo"))
                            ->setText(rs.Fields(QStringLiteral("IdArticulo")).Value().toString());
                    else {
                        mEsNuevo = true;
                        mExiste = false;
                    }
                }
                gConexion->CierraRecordset(rs);
            },
        }))
        return;
    if (existente) {
        mEsNuevo = false;
        mExiste = true;
        if (!barra.isEmpty() && Caja(QStringLiteral("IdArticulo"))->text().trimmed() != encontrado) {
            // A barcode typed but not confirmed: the form does not show the
            // article it names, so the update would go to another code (or
            // none). The article is shown first, as Enter shows it, and is
            // saved with the next command.
            CampoValida(Caja(QStringLiteral("Codigo")));
            mHayError = true; // not saved: no success, the form stays as shown
            mMuestraAntes = true;
            return;
        }
        // The update's own outcome stands: a failed update keeps the form.
        mHayError = false;
        ActualizarDatos();
        return;
    }

    // A new article: its code, then one transaction for the reference rows,
    // the article row and its price row.
    mHayError = false;
    CodArtNuevo.clear();
    QString rubro, tipo, unidad, cuenta, codProv, descRubro, descUnidad, descTipo;
    for (int intento = 0; intento < quickentry::kReintentosCodigo; ++intento) {
        quickentry::CodigoNuevo nuevo;
        if (!tail.step([&] {
                nuevo = quickentry::NuevoCodigoArticulo([this](const QString &t) { MuestraProceso(t, QString()); });
            }) ||
            !nuevo.aceptado) {
            mHayError = true;
            return;
        }
        const QString codigo25 = nuevo.codigo;
        ListaSentencias s(1);
        QString lista;
        bool nuevoRubro = false, nuevoTipo = false, nuevaUnidad = false;
        const bool pasos = tail.run({
            [&] {
                rubro = alinea(Caja(QStringLiteral("idRubro"))->text(), 4);
                tipo = alinea(Caja(QStringLiteral("idTipo"))->text(), 4);
                unidad = alinea(Caja(QStringLiteral("idUnidad"))->text(), 4);
                cuenta = Caja(QStringLiteral("CuentaProveedor"))->text().trimmed();
                codProv = alinea(Caja(QStringLiteral("CodigoArtProveedor"))->text(), 25);
                descRubro = TxtDesc_[0]->text();
                descTipo = TxtDesc_[1]->text();
                descUnidad = TxtDesc_[2]->text();
            },
            [&] {
                if (rubro.trimmed().isEmpty() && !descRubro.isEmpty())
                    rubro = alinea(quickentry::ElCodigo(QStringLiteral("v_ta_rubros"), descRubro, &nuevoRubro), 4);
            },
            [&] {
                if (tipo.trimmed().isEmpty() && !descTipo.isEmpty())
                    tipo = alinea(quickentry::ElCodigo(QStringLiteral("V_TA_TipoArticulo"), descTipo, &nuevoTipo), 4);
            },
            [&] {
                if (unidad.trimmed().isEmpty() && !descUnidad.isEmpty())
                    unidad = alinea(quickentry::ElCodigo(QStringLiteral("v_ta_unidad"), descUnidad, &nuevaUnidad), 4);
            },
            [&] {
                if (unidad.trimmed().isEmpty())
                    unidad = alinea(QStringLiteral("UD"), 4);
                if (descUnidad.isEmpty())
                    descUnidad = QStringLiteral("UNIDAD");
                AgregaReferencia(s, "v_ta_rubros", "v_ta_rubros", "idrubro", rubro, descRubro, descRubro, nuevoRubro);
                AgregaReferencia(s, "v_ta_tipoArticulo", "v_ta_TipoArticulo", "idTipo", tipo, descTipo, descTipo,
                                 nuevoTipo);
                AgregaReferencia(s, "v_ta_unidad", "v_ta_unidad", "idunidad", unidad, descUnidad, descUnidad,
                                 nuevaUnidad);
            },
            [&] {
                auto marcado = [&](const char *campo) {
                    const QCheckBox *c = Casilla(ChkFields_, campo);
                    return c && c->checkState() != Qt::Unchecked;
                };
                auto numero = [&](const char *campo) {
                    return gConexion->SQLValue(Caja(QString::fromLatin1(campo))->text().trimmed(), QStringLiteral("@"));
                };
                const QString ahora = gConexion->SQLValue(FechaServidor());
                const QString alta = gConexion->SQLValue(FechaServidor());
                QString columnas = QStringLiteral("IdArticulo, DesdeTrigger, CodigoBarra, Descripcion, IdUnidad, UsaSerie, "
                                                  "UsaLote, Exento, Suspendido, Pesable, idTipo, idRubro, fhultimocosto, "
                                                  "fhalta, Costo, precio") + clase;
                QString valores = literal(codigo25) + QStringLiteral(", 0, ") + literal(alinea(barra, 25)) +
                                  QStringLiteral(", ") + literal(descripcion) + QStringLiteral(", ") + literal(unidad) +
                                  QStringLiteral(", 0, 0, ") + (marcado("Exento") ? QStringLiteral("1") : QStringLiteral("0")) +
                                  QStringLiteral(", 0, ") + (marcado("Pesable") ? QStringLiteral("1") : QStringLiteral("0")) +
                                  QStringLiteral(", ") + literal(tipo) + QStringLiteral(", ") + literal(rubro) +
                                  QStringLiteral(", ") + ahora + QStringLiteral(", ") + alta + QStringLiteral(", ") +
                                  numero("costo") + QStringLiteral(", ") + numero("precio");
                if (mRetail && claseProv.compare(clase, Qt::CaseInsensitive) != 0) {
                    columnas += QStringLiteral(", precio") + claseProv;
                    valores += QStringLiteral(", ") + numero("costo");
                }
                columnas += QStringLiteral(", CuentaProveedor, CodigoArtProveedor, RutaImagen");
                valores += QStringLiteral(", ") + literal(cuenta) + QStringLiteral(", ") + literal(codProv) +
                           QStringLiteral(", ") + literal(Caja(QStringLiteral("RutaImagen"))->text().trimmed());
                s.back() = QStringLiteral("INSERT INTO V_MA_ARTICULOS (") + columnas + QStringLiteral(") VALUES (") +
                           valores + QLatin1Char(')');
                s.emplace_back();
            },
            [&] {
                pIdLista = PrecioLista::EsProgramaCompras() ? QString() : Cfg(QStringLiteral("MAVE_ListaPr"));
                lista = pIdLista;
                // A blank list means no price row.
                if (lista.trimmed().isEmpty())
                    return;
                const QString lista4 = alinea(lista, 4);
                const QString claseVentaActual = claseVenta();
                const QString nombre = gConexion->DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), lista4,
                                                             QStringLiteral("Nombre"), QStringLiteral("IdLista"), 8)
                                           .toString();
                auto numero = [&](const char *campo) {
                    return gConexion->SQLValue(Caja(QString::fromLatin1(campo))->text().trimmed(), QStringLiteral("@"));
                };
                QString columnas = QStringLiteral("IDLISTA, DESDETRIGGER, descripcionarticulo, IdArticulo, ConIVA, "
                                                  "TipoLista, Nombre, Costo, Utilidad");
                QString valores = literal(lista4) + QStringLiteral(", 0, ") + literal(descripcion) + QStringLiteral(", ") +
                                  literal(codigo25) + QStringLiteral(", 1, 'V', ") + literal(nombre) +
                                  QStringLiteral(", ") + numero("COSTO") + QStringLiteral(", ") + numero("Utl_P1");
                const QString columnaProv = QStringLiteral("Precio") + claseProv;
                const QString columnaVenta = QStringLiteral("PRECIO") + claseVentaActual.trimmed();
                if (columnaProv.compare(columnaVenta, Qt::CaseInsensitive) != 0) {
                    columnas += QStringLiteral(", ") + columnaProv;
                    valores += QStringLiteral(", ") + numero("COSTO");
                }
                columnas += QStringLiteral(", ") + columnaVenta;
                valores += QStringLiteral(", ") + numero("PRECIO");
                s.back() = QStringLiteral("INSERT INTO V_MA_PRECIOS (") + columnas + QStringLiteral(") VALUES (") +
                           valores + QLatin1Char(')');
                s.emplace_back();
            },
        });
        if (!pasos)
            return;
        // One transaction; a duplicate code means another workstation took
        // it meanwhile: a new code is searched and the script made again.
        bool error = false;
        long nativo = 0;
        QString script, mensaje;
        GActualizarDatoScript(s, error, nativo, false, false, script, mensaje, false);
        if (error) {
            // A duplicate key: another workstation took a code meanwhile.
            const bool tomado = nativo == 2627 || nativo == 2601;
            if (tomado && intento + 1 < quickentry::kReintentosCodigo)
                continue;
            mHayError = true;
            if (!mensaje.trimmed().isEmpty())
                ui::MsgBox(mensaje, vb::vbCritical, QStringLiteral("Aviso al Operador!"));
            return;
        }
        mSentencias.clear();
        for (const QString &x : s)
            mSentencias << x;
        CodArtNuevo = codigo25;

        // After the commit: picture, scale code, then one copy of the final
        // row to the points of sale and the company group.
        bool replicar = false;
        tail.run({
            [&] {
                if (imglogo_.isNull())
                    return;
                rsArticulo = ado::Recordset();
                gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM v_ma_articulos WHERE IDARTICULO = ") +
                                              literal(codigo25),
                                          rsArticulo, ado::Connection::Nothing(), 2, 3, -1, true);
                if (rsArticulo.State() != 0 && !rsArticulo.Eof()) {
                    rsArticulo.MoveFirst();
                    const QString ruta = Caja(QStringLiteral("RutaImagen"))->text().trimmed();
                    if (!ruta.isEmpty()) {
                        QString archivo;
                        if (Rt_ImgThumbs::GuardarImagenArticulo(mRutaImagenes, ruta, codigo25.trimmed(), 0, archivo,
                                                                true)) {
                            rsArticulo.Fields(QStringLiteral("Imagen")).SetValue(QVariant());
                            rsArticulo.Fields(QStringLiteral("desdetrigger")).SetValue(1);
                            rsArticulo.Fields(QStringLiteral("RutaImagen")).SetValue(archivo);
                        }
                    } else {
                        Rt_ImgThumbs::BorrarImagenArticulo(mRutaImagenes, codigo25.trimmed(), 0);
                    }
                    rsArticulo.Update();
                    replicar = true;
                }
                gConexion->CierraRecordset(rsArticulo);
            },
            [&] {
                const QCheckBox *pesable = Casilla(ChkFields_, "PESABLE");
                QLineEdit *barraCaja = Caja(QStringLiteral("codigo"));
                if (!pesable || pesable->checkState() != Qt::Checked || !barraCaja->text().trimmed().isEmpty())
                    return;
                barraCaja->setText(CodigoBalanza(codigo25, mDigitosBalanza));
                rsArticulo = ado::Recordset();
                gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM v_ma_articulos WHERE IDARTICULO = ") +
                                              literal(codigo25),
                                          rsArticulo, ado::Connection::Nothing(), 2, 3, -1, true);
                if (rsArticulo.State() != 0 && !rsArticulo.Eof()) {
                    rsArticulo.MoveFirst();
                    rsArticulo.Fields(QStringLiteral("desdetrigger")).SetValue(1);
                    rsArticulo.Fields(QStringLiteral("codigobarra")).SetValue(alinea(barraCaja->text(), 25));
                    rsArticulo.Update();
                    replicar = true;
                }
                gConexion->CierraRecordset(rsArticulo);
            },
            [&] {
                if (replicar)
                    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal(codigo25));
            },
        });
        return;
    }
    mHayError = true;
}
