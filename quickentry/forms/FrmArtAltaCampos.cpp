// The quick-entry form's field checks: the barcode lookup that follows a
// scan, codes of related tables, the supplier, tax rate, cost and price; the
// related descriptions and the F5 lookup of the focused box.
#include "quickentry/forms/FrmArtAlta.h"
#include "platform/ui/Ocupado.h"
#include "quickentry/forms/FrmArtAltaComun.h"

#include "articles/ValidacionArticulo.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/Def_QConsulta.h"
#include "lookup/ExisteCuenta.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/SubConsultaLike.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "quickentry/RecalculoPrecio.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/TrataError.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using util::UtilControles;
using util::UtilTexto;
using frmartalta::BarraDemasiadoLarga;
using frmartalta::kLargoBarra;
using frmartalta::literal;
using frmartalta::marcado;

namespace {

bool igual(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

void FrmArtAlta::CampoValida(QLineEdit *Texto)
{
    Carga();
    mHayError = false;
    if (!Texto)
        return;
    const QString valor = Texto->text();
    const QString campo = util::DataField(Texto);
    QString rechazo;
    // Whether this check read all it shows; the barcode's article read
    // again replaces every box (ValidaCodigoBarra).
    struct Lectura {
        FrmArtAlta &f;
        const QString campo;
        const long antes = gConexion->FallosSinReconexiones();
        ~Lectura()
        {
            if (gConexion->FallosSinReconexiones() != antes && !f.mSinLeer.contains(campo))
                f.mSinLeer << campo;
            f.MuestraSinLeer();
        }
    } lectura{*this, campo};
    mSinLeer.removeAll(campo);
    // Run-time errors of the steps go to the connection's error report;
    // retry runs the step again, ignore goes on, any other answer leaves.
    vb::Tail tail(QStringLiteral("CAMPO_VALIDA"), [](const vb::ErrorVB &e, const QString &rutina) {
        return gConexion->TratamientoErrores(&e, std::nullopt, rutina);
    });
    QPointer<FrmArtAlta> vivo(this);

    if (igual(campo, "Descripcion")) {
        // taken as typed
    } else if (igual(campo, "Codigo")) {
        tail.step([&] { rechazo = ValidaCodigoBarra(valor); });
    } else if (igual(campo, "Utl_P1")) {
        if (!mGrabando)
            tail.step([&] { RecalcularPrecio(QStringLiteral("Utl_P1"), true); });
    } else if (igual(campo, "TasaIVA")) {
        tail.step([&] {
            const vb::Moneda tasa = UtilTexto::TextoAMoneda(valor);
            if (valor.trimmed().isEmpty() || tasa == vb::Moneda())
                return;
            if (tasa < vb::Moneda() || tasa > vb::Moneda(100))
                rechazo = QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
            else if (!EsTasaIVA(float(tasa.toDouble())))
                rechazo = QStringLiteral("Alicuota de IVA no habilitada en configuración");
        });
    } else if (igual(campo, "Costo") || igual(campo, "Precio")) {
        const bool esCosto = igual(campo, "Costo");
        vb::Moneda &ultimo = esCosto ? mUltimoCosto : mUltimoPrecio;
        if (valor.size() > 10)
            rechazo = esCosto ? QStringLiteral("Verifique el campo COSTO, limite 10 caracteres")
                              : QStringLiteral("Verifique el campo precio, limite 10 caracteres");
        if (!mGrabando) {
            tail.step([&] {
                const vb::Moneda v = UtilTexto::TextoAMoneda(valor);
                if (v != ultimo)
                    RecalcularPrecio(esCosto ? QStringLiteral("Costo") : QStringLiteral("Precio"), false);
                ultimo = v;
            });
        }
    } else if (igual(campo, "IdUnidad") || igual(campo, "idTipo") || igual(campo, "idRubro")) {
        tail.step([&] { rechazo = ValidaCodigoRelacionado(campo, valor); });
    } else if (igual(campo, "CuentaProveedor")) {
        tail.step([&] { rechazo = ValidaProveedor(Texto, valor); });
    } else if (igual(campo, "CodigoArtProveedor")) {
        tail.step([&] { AvisaCodigoProveedor(valor); });
    }
    if (!vivo || descargado_ || tail.left())
        return;
    if (!rechazo.isEmpty()) {
        mHayError = true;
        ui::MsgBox(rechazo, vb::vbCritical, QStringLiteral("Aviso al operador..."));
    }
}

bool FrmArtAlta::MontosValidos()
{
    for (const char *campo : {"Costo", "Precio", "Utl_P1"}) {
        QLineEdit *caja = Caja(QString::fromLatin1(campo));
        if (!caja)
            continue;
        if (!ValidacionArticulo::CabeEnMoneda(caja->text())) {
            ui::MsgBox(mensajes::ValorIncorrecto(util::DataField(caja)), vb::vbCritical,
                       QStringLiteral("Aviso al operador..."));
            if (caja->isEnabled())
                caja->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

QString FrmArtAlta::ValidaCodigoBarra(const QString &valor)
{
    if (valor.trimmed().size() > kLargoBarra)
        return BarraDemasiadoLarga();
    // The lookup, the service and the picture are one piece of work: what
    // the operator types meanwhile waits for all of it to end.
    ui::Ocupado lectura;
    mMaestraSinRespuesta.clear();
    bool hallado = false;
    if (!valor.trimmed().isEmpty()) {
        const long fallos = gConexion->FallosSinReconexiones();
        hallado = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), UtilTexto::AlinearDerecha(valor.trimmed(), 25),
                                           QStringLiteral("codigobarra"), &rsArticulo, 8, QString(), true);
        if (!hallado && gConexion->FallosSinReconexiones() != fallos) {
            // A lookup given up is no barcode missing: the form neither
            // takes it for a new article nor shows the previous one beside
            // it (the check's mark refuses the save until it is read again).
            VaciaArticulo(true);
            return QString();
        }
    }
    if (valor.trimmed().isEmpty()) {
        mEsNuevo = true;
        mExiste = false;
    } else if (hallado) {
        mSinLeer.clear();
        AsignarDatos();
        VerRelacion();
        CopiaDescripciones();
        mEsNuevo = false;
        mExiste = true;
    } else {
        // Another article: a picture shown belonged to the previous one.
        OlvidaMostrado();
        bool error = false;
        QString mensaje;
        const QString descripcion = ObtenerDescMaestra(valor, error, mensaje);
        if (!ChkLimpiar_->isChecked()) {
            PonDescripcionMaestra(descripcion);
        } else if (!descripcion.isEmpty()) {
            PonDescripcionMaestra(descripcion);
        } else {
            if (QLineEdit *codigo = Caja(QStringLiteral("IdArticulo")))
                codigo->clear();
            ui::MsgBox(QStringLiteral("El producto no existe, complete la descripcion para darlo de alta!"),
                       vb::vbInformation, QStringLiteral("Atenciòn"));
        }
        CopiaDescripciones();
        mEsNuevo = true;
        mExiste = false;
    }
    if (imglogo_.isNull() && PicLogo_->pixmap().isNull() && ChkBuscarImagen_->isChecked()) {
        if (!mMaestraSinRespuesta.isEmpty()) {
            // The service took its whole wait, or could not be reached: a
            // second wait on the picture server is not added to it.
            lblMensaje_->setText(QStringLiteral("No se buscó la imagen: ") + mMaestraSinRespuesta);
            return QString();
        }
        DescargarImagen();
    }
    return QString();
}

void FrmArtAlta::PonDescripcionMaestra(const QString &descripcion)
{
    QLineEdit *caja = txtFields_[1];
    caja->setText(descripcion);
    // The box holds what the article's description column holds: a longer
    // answer is cut there, and the operator is told what was left out.
    const int largo = caja->maxLength();
    if (descripcion.size() <= largo || descripcion.mid(largo).trimmed().isEmpty())
        return;
    ui::MsgBox(QStringLiteral("La descripción de la base maestra tiene %1 caracteres y la del artículo admite %2: se "
                              "tomaron los primeros %2. Revísela antes de grabar.")
                   .arg(descripcion.size())
                   .arg(largo),
               vb::vbInformation, QStringLiteral("Aviso al operador..."));
}

void FrmArtAlta::VaciaArticulo(bool conBarra)
{
    QLineEdit *barra = Caja(QStringLiteral("Codigo"));
    const QString leida = conBarra ? barra->text() : QString();
    if (!ChkLimpiar_->isChecked()) {
        UtilControles::LimpiarControles(this, 1);
        for (QLabel *l : lblDesc_)
            l->setText(QStringLiteral("..."));
        for (QCheckBox *c : ChkFields_)
            c->setChecked(false);
    }
    barra->setText(leida);
    // Kept values are no article's: the code of the one shown goes.
    if (QLineEdit *codigo = Caja(QStringLiteral("IdArticulo")))
        codigo->clear();
    OlvidaMostrado();
    mEsNuevo = false;
    mExiste = false;
    MuestraProceso(QStringLiteral("NO SE PUDO LEER EL ARTÍCULO DE LA BASE DE DATOS"), QString::fromLatin1(frmartalta::kColorBlanco));
    TomaBase();
}

void FrmArtAlta::CopiaDescripciones()
{
    // "..." is the labels' no-value mark, not a description: copied as it
    // is, the save would create a category, brand or unit named "...".
    for (int i = 0; i < 3; ++i) {
        const QString d = lblDesc_[size_t(i)]->text();
        TxtDesc_[size_t(i)]->setText(d == QLatin1String("...") ? QString() : d);
    }
    TomaBase();
}

QString FrmArtAlta::ValidaCodigoRelacionado(const QString &campo, const QString &valor)
{
    QString tabla, columna;
    if (igual(campo, "IdUnidad")) {
        tabla = QStringLiteral("v_ta_unidad");
        columna = QStringLiteral("idunidad");
    } else if (igual(campo, "idTipo")) {
        tabla = QStringLiteral("v_ta_tipoarticulo");
        columna = QStringLiteral("idTipo");
    } else {
        tabla = QStringLiteral("v_ta_rubros");
        columna = QStringLiteral("idRubro");
    }
    // The stored form: four characters right-aligned.
    const QString codigo = UtilTexto::AlinearDerecha(valor.trimmed(), 4);
    QLabel *etiqueta = nullptr;
    QLineEdit *desc = nullptr;
    for (QLabel *l : lblDesc_)
        if (util::DataField(l).compare(columna, Qt::CaseInsensitive) == 0)
            etiqueta = l;
    for (QLineEdit *t : TxtDesc_)
        if (util::DataField(t).compare(columna, Qt::CaseInsensitive) == 0)
            desc = t;
    const long fallos = gConexion->FallosSinReconexiones();
    if (!valor.trimmed().isEmpty() &&
        gConexion->ExisteEnTabla(tabla, codigo, columna, &rsAuxiliar, 8, QString(), true)) {
        const QString d = rsAuxiliar.Fields(QStringLiteral("Descripcion")).Value().toString();
        if (etiqueta)
            etiqueta->setText(d);
        if (desc)
            desc->setText(d);
    } else {
        // No row: nothing is shown for the code (the label no longer names
        // the previous one); the operator types a description and the save
        // turns it into a code.
        if (etiqueta)
            etiqueta->setText(QStringLiteral("..."));
        // A read given up says nothing of the code: the box must not show
        // the previous code's description as this one's.
        if (desc && gConexion->FallosSinReconexiones() != fallos)
            desc->clear();
        if (desc)
            desc->setFocus();
    }
    if (igual(campo, "idRubro") && !valor.trimmed().isEmpty()) {
        ado::Recordset rs;
        gConexion->AbrirRecordset(QStringLiteral("select * from v_ta_rubros where idrubro = ") + literal(codigo), rs,
                                  ado::Connection::Nothing(), 0, 1, -1, true);
        if (rs.State() != 0 && !rs.Eof()) {
            for (QCheckBox *c : ChkFields_)
                if (util::DataField(c).compare(QLatin1String("pesable"), Qt::CaseInsensitive) == 0)
                    c->setChecked(marcado(rs.Fields(QStringLiteral("pesable")).Value()));
        }
        gConexion->CierraRecordset(rs);
    }
    return QString();
}

QString FrmArtAlta::ValidaProveedor(QLineEdit *Texto, const QString &valor)
{
    if (valor.trimmed().isEmpty())
        return QString();
    QString codigo = valor;
    ado::Recordset rs;
    bool porOpcional = false;
    if (!ExisteCuenta(codigo, rs, true, porOpcional))
        return QStringLiteral("El Codigo Ingresado es inexistente!!!");
    const QString principal = rs.Fields(QStringLiteral("Codigo")).Value().toString();
    Texto->setText(principal);
    const QString tipo = rs.Fields(QStringLiteral("TipoVista")).Value().toString().trimmed();
    if (!igual(tipo, "PR") && !igual(tipo, "CL"))
        return QStringLiteral("El Codigo Ingresado no Corresponde a un Proveedor ");
    VerRelacion();
    Texto->setText(principal);
    EnfocaProveedor();
    return QString();
}

void FrmArtAlta::AvisaCodigoProveedor(const QString &valor)
{
    if (valor.trimmed().isEmpty())
        return;
    QLineEdit *proveedor = Caja(QStringLiteral("CuentaProveedor"));
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("select idarticulo from v_ma_articulos where cuentaproveedor= ") +
                                  literal(proveedor ? proveedor->text() : QString()) +
                                  QStringLiteral(" and codigoartproveedor=") +
                                  literal(UtilTexto::AlinearDerecha(valor.trimmed(), 25)),
                              rs, ado::Connection::Nothing(), 0, 1, -1, true);
    const bool usado = rs.State() != 0 && !rs.Eof();
    gConexion->CierraRecordset(rs);
    if (usado && !mExiste)
        ui::MsgBox(QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, puede continuar"),
                   vb::vbInformation, QStringLiteral("Atencion"));
}

void FrmArtAlta::EnfocaProveedor()
{
    vb::Tail::Skipping().run({[&] {
        if (QLineEdit *c = Caja(QStringLiteral("cuentaproveedor")))
            c->setFocus();
    }});
}

void FrmArtAlta::VerRelacion()
{
    Carga();
    for (QLabel *l : lblDesc_) {
        const QString campoEtiqueta = util::DataField(l).trimmed();
        for (QLineEdit *t : txtFields_) {
            const QString campo = util::DataField(t).trimmed();
            const QString tag = util::Tag(t).trimmed();
            if (campo.isEmpty() || tag.isEmpty() || campoEtiqueta.compare(campo, Qt::CaseInsensitive) != 0)
                continue;
            const QString texto = t->text().trimmed();
            if (texto.isEmpty()) {
                l->setText(QStringLiteral("..."));
                continue;
            }
            const QString columna = igual(campoEtiqueta, "CUENTAPROVEEDOR") ? QStringLiteral("CODIGO") : campoEtiqueta;
            QVariant v;
            if (igual(tag, "VT_PROVEEDORES"))
                v = gConexion->DatosTabla(QStringLiteral("MA_CUENTAS"), texto, QStringLiteral("DESCRIPCION"), columna, 8,
                                          QString(), true, false);
            else
                v = gConexion->DatosTabla(tag, texto, util::Tag(l).trimmed(), columna, 8, QString(), true, false);
            l->setText(v.toString());
            l->setToolTip(v.toString());
        }
    }
}

void FrmArtAlta::Consultar()
{
    Carga();
    if (mIndiceActual < 0 || mIndiceActual >= int(txtFields_.size()) || ocupado_)
        return;
    QLineEdit *caja = txtFields_[size_t(mIndiceActual)];
    const QString tag = util::Tag(caja);
    // A tag of blanks names no lookup table.
    if (tag.trimmed().isEmpty())
        return;
    QString elegido;
    vb::Tail tail(QStringLiteral("Consultar"), TrataErrorTail);
    if (igual(tag, "V_MA_ARTICULOS")) {
        bool encontrado = false;
        // The article asked for and not read says nothing of the one shown:
        // the save refuses until an article is read whole again, as after
        // the barcode's check.
        long fallos = gConexion->FallosSinReconexiones();
        auto sinLeer = [&] {
            if (!mSinLeer.contains(QStringLiteral("Codigo")))
                mSinLeer << QStringLiteral("Codigo");
        };
        if (!tail.run({
                [&] {
                    QString tabla = QStringLiteral("V_MA_Articulos");
                    QString resultado;
                    // A search that ends before its list shows leaves nothing
                    // chosen, not the value of an earlier lookup.
                    gClsCons3->ValorDevuelto = QString();
                    SubConsultaLike(tabla, QString(), resultado, 0, false, QString());
                    elegido = gClsCons3->ValorDevuelto.toString();
                },
                [&] {
                    encontrado = !elegido.trimmed().isEmpty() &&
                                 gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"),
                                                          UtilTexto::AlinearDerecha(elegido.trimmed(), 25),
                                                          QStringLiteral("IDARTICULO"), &rsArticulo, 8, QString(), true);
                },
            })) {
            sinLeer();
            return;
        }
        // A read given up is no article missing: the chosen code is not
        // taken for a barcode of a new one, and nothing of the article
        // shown stays as if it were the chosen one.
        if (gConexion->FallosSinReconexiones() != fallos) {
            if (!elegido.trimmed().isEmpty())
                VaciaArticulo(false);
            sinLeer();
            return;
        }
        if (encontrado) {
            // Every box is read again from the chosen article.
            mSinLeer.clear();
            fallos = gConexion->FallosSinReconexiones();
            const bool entero = tail.run({
                [&] {
                    const QVariant cb = rsArticulo.Fields(QStringLiteral("codigobarra")).Value();
                    txtFields_[8]->setText(cb.isNull() ? QString() : cb.toString().trimmed());
                },
                [&] { AsignarDatos(); },
                [&] { VerRelacion(); },
                [&] {
                    CopiaDescripciones();
                    mEsNuevo = false;
                    mExiste = true;
                },
                [&] {
                    // The code box keeps the article code; only the barcode
                    // box shows the barcode.
                    if (caja == txtFields_[0])
                        caja->setText(rsArticulo.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed());
                    else
                        caja->setText(rsArticulo.Fields(QStringLiteral("codigobarra")).Value().toString().trimmed());
                },
            });
            if (!entero || gConexion->FallosSinReconexiones() != fallos)
                sinLeer();
            return;
        }
    } else {
        if (!tail.step([&] {
                QString tabla = tag;
                QString descripcion, codigo, extra;
                QString condicion;
                ConsultaPorTabla(tabla, descripcion, codigo, extra, true, condicion);
                elegido = codigo;
            }))
            return;
    }
    if (elegido.trimmed().isEmpty())
        return;
    caja->setText(elegido.trimmed());
    txtFields_KeyDown(mIndiceActual, short(vb::vbKeyReturn), 0);
}

void FrmArtAlta::RecalcularPrecio(const QString &Campo, bool PorUtilidad)
{
    quickentry::EntradaRecalculo e;
    e.campo = Campo;
    e.porUtilidad = PorUtilidad;
    vb::Tail::Skipping().run({
        [&] { e.costo = Caja(QStringLiteral("Costo"))->text(); },
        [&] { e.precio = Caja(QStringLiteral("Precio"))->text(); },
        [&] { e.tasaIva = Caja(QStringLiteral("TasaIVA"))->text(); },
        [&] { e.utilidad = Caja(QStringLiteral("Utl_P1"))->text(); },
        [&] {
            for (QCheckBox *c : ChkFields_)
                if (util::DataField(c).compare(QLatin1String("Exento"), Qt::CaseInsensitive) == 0)
                    e.exento = c->isChecked();
        },
    });
    // The default rate only where the box has none: a read given up then
    // leaves price and margin as they are (RecalcularPrecio).
    bool sinTasa = true;
    vb::Tail::Skipping().run({
        [&] { sinTasa = UtilTexto::TextoAMoneda(e.tasaIva) == vb::Moneda(); },
        [&] {
            if (sinTasa)
                e.pivaLeido = CfgLeida(QStringLiteral("PIVA"), e.piva);
        },
    });
    e.preciosConIva = mPreciosConIva;
    const quickentry::SalidaRecalculo s = quickentry::RecalcularPrecio(e);
    if (s.precio)
        Caja(QStringLiteral("Precio"))->setText(*s.precio);
    if (s.ultimoPrecio)
        mUltimoPrecio = *s.ultimoPrecio;
    if (s.utilidad)
        Caja(QStringLiteral("Utl_P1"))->setText(*s.utilidad);
}
