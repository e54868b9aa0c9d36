#pragma once
// The barcode quick-entry form: an article created or updated from a scanned
// barcode in one screen. No window of the program opens it; an opener works
// through its public members (CodArtNuevo + PonerCodigo in, pAceptar and
// CodArtNuevo out, DesdeConsulta).
//
// Sources: FrmArtAltaDiseno.cpp (the controls and their places, as tables),
// FrmArtAlta.cpp (load, clearing, options, keys, commands),
// FrmArtAltaCampos.cpp (field validation, barcode lookup, F5,
// related descriptions), FrmArtAltaDatos.cpp (showing an article, pictures,
// the master-article service), FrmArtAltaGuardar.cpp (the saves). The rules
// that need no window live in quickentry/ (reference codes, recalculation,
// the service client, the JSON reader).
#include "platform/ado/Recordset.h"
#include "platform/controls/FormularioDiferido.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Moneda.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

struct ArticuloAlta;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
namespace util { class UtilDialogo; }

class FrmArtAlta : public ctl::FormularioDiferido {
    Q_OBJECT
public:
    // The default instance, created at first use (not loaded).
    static FrmArtAlta &Instancia();
    static bool Existe();
    ~FrmArtAlta() override;

    // ---- public members
    bool pAceptar = false;
    QString CodArtNuevo;
    QString pIdLista;
    bool DesdeConsulta = false;

    // ---- public methods
    void AsignarDatos();
    void AsignarFoto(const QString &Imagen);
    void inicializa();
    void PonerCodigo();
    // Looks up the barcode in its box as a scan confirmed with Enter does:
    // leaving the box after it does not look the same barcode up again.
    void ValidaCodigoPuesto();
    void ActualizarDatos();
    void AltaArticulos();
    QString ObtenerDescMaestra(const QString &Codigo, bool &pError, QString &Mensaje);
    void CmdAlta_Click();
    void CmdCancelar_Click();
    void CmdMaestro_Click();
    void CampoValida(QLineEdit *Texto);
    void EnfocaProveedor();
    void VerRelacion();
    QString ElCodigo(const QString &Tabla, QString &Valor);
    void DescargarImagen();
    void Escalar_Imagen(const QImage &Img1, QLabel &Destino);

    // ---- controls (each access loads the form first)
    QLineEdit *txtFields(int index);
    const std::vector<QLineEdit *> &txtFieldsArray();
    QLineEdit *TxtDesc(int index);
    QLabel *lblDesc(int index);
    QCheckBox *ChkFields(int index);
    QCheckBox *Opcion(const QString &nombre); // ChkBaseMaestra, ChkBuscarImagen, ChkOrdenDP, ChkControlPrecios, ChkLimpiar
    QPushButton *Boton(const QString &nombre); // CmdAlta, CmdConsultar, CmdCancelar, CmdMaestro, CmdPegar, CmdBuscar1, CmdGoogle, CmdQuitar1
    QLabel *Etiqueta(const QString &nombre);    // LblProceso, lblMensaje, LblLista, lblPreciosIva, Label1
    QLabel *PicLogo();
    const QImage &imglogo() const { return imglogo_; }

    // The refusal of a save that needs settings that could not be read.
    static QString MensajeAjustesSinLeer(const QStringList &claves);
    // What the status line says to a save without a description.
    static QString MensajeFaltaDescripcion();
    // The refusal of a save whose copy owed could not be recorded on disk.
    static QString MensajeCopiaNoRegistrada(const QString &motivo);

    // Read-only views of the form state, for the tests.
    bool HayError() const { return mHayError; }
    bool EsNuevo() const { return mEsNuevo; }
    bool ExisteArticulo() const { return mExiste; }
    bool Grabando() const { return mGrabando; }
    vb::Moneda UltimoPrecio() const { return mUltimoPrecio; }
    vb::Moneda UltimoCosto() const { return mUltimoCosto; }
    vb::Moneda AlicuotaIva() const { return mAlicuotaIva; }
    int DigitosBalanza() const { return mDigitosBalanza; }
    bool Ocupado() const { return ocupado_; }

    // Unloads the form: options saved, the window hidden, the default
    // instance dropped (deleted once control returns to the loop). Asked
    // for while the form saves, it is done when the save has ended.
    void Unload();

    // ui::ModalDialog
    QString modalName() const override { return QStringLiteral("FrmArtAlta"); }

protected:
    void closeEvent(QCloseEvent *e) override;
    // Escape reaching the dialog itself (from a control that does not
    // have the focus) cancels as the form's Escape does.
    void reject() override;
    bool event(QEvent *e) override;

private:
    FrmArtAlta();
    void ConstruyeControles();
    void Form_Load() override;
    void Form_Activate();
    void Form_Unload();
    void Form_KeyDown(short KeyCode, short Shift) override;
    std::optional<bool> TeclaPrevia(QObject *o) override;
    bool PrimerReceptor(QObject *o) const;
    void Alta();
    QLineEdit *Caja(const QString &campo) const; // by DataField, letter case ignored
    int IndiceDe(const QString &campo) const;

    // options
    void Opcion_Click(QCheckBox *c);
    void GrabaLimpiar();

    // field events
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyDown(int Index, short KeyCode, short Shift) override;
    void txtFields_KeyPress(int Index, int &KeyAscii) override;
    void CambiaFoco(int indice, const QFocusEvent &e) override;
    void txtFields_Validate(int Index);
    void Consultar();
    void RecalcularPrecio(const QString &Campo, bool PorUtilidad);
    QString ValidaCodigoBarra(const QString &valor);
    // False, with its message, when the cost, price or margin holds a number
    // money cannot hold: the writer would fail on it.
    bool MontosValidos();
    QString ValidaCodigoRelacionado(const QString &campo, const QString &valor);
    QString ValidaProveedor(QLineEdit *Texto, const QString &valor);
    void AvisaCodigoProveedor(const QString &valor);
    void CopiaDescripciones(); // category, brand and unit labels into their boxes
    // The master base's description into its box, the operator told when
    // it is longer than the box (and the column) holds.
    void PonDescripcionMaestra(const QString &descripcion);
    // An article asked for could not be read: nothing of another article
    // stays shown (kept values stay when ChkLimpiar says so); conBarra
    // keeps the barcode typed.
    void VaciaArticulo(bool conBarra);

    // saves
    // What the boxes hold now becomes what the form shows for its article.
    void TomaBase();
    // What a save hands to the article writer: for a new article every
    // box, for an existing one the boxes changed since TomaBase.
    ArticuloAlta DatosAGuardar(bool nuevo);
    void Graba(bool nuevo);

    // pictures and commands
    void CmdPegar_Click();
    void CmdBuscar1_Click();
    void CmdGoogle_Click();
    void CmdQuitar1_Click();
    void BuscaImagenArticulo(const QString &codigo, const QString &ruta);
    // The hidden picture-path box takes the file to store whole: its typing
    // limit grows to the path, so a deep folder is not cut short.
    void PonRutaImagen(const QString &ruta);
    // The working picture file (pasted or downloaded) goes once nothing can
    // store it any more: another picture took its place, it was removed, the
    // form was cleared after a save, or the form closed.
    void DescartaTrabajo();
    // The article shown is forgotten: its picture (and working file), its
    // picture path and what was shown of it.
    void OlvidaMostrado();
    void TomaTrabajo(const QString &archivo);
    void MuestraProceso(const QString &texto, const QString &color);
    // The rate box after the default rate was needed: mAlicuotaIva, or
    // empty and marked unread when PIVA could not be read.
    void MuestraTasa(bool leida);
    // A setting the save depends on: false (and named in mAjustesSinLeer)
    // when its read failed, so it is never taken as empty.
    bool LeeAjuste(const QString &clave, QString &valor);
    // The settings the load reads (RutaImagenes, TIPOEAN).
    void LeeAjustesCarga();
    // The settings of the prices' terms (RETAIL, MaestroArticuloConIVA).
    void LeeAjustesPrecio();
    // The rate box tells when the rate it should show could not be read.
    void MuestraSinLeer();
    // Commands and boxes off while a request waits, so nothing re-enters.
    void Espera(bool espera);


    static FrmArtAlta *instancia_;
    bool ocupado_ = false;

    // form-level state
    int mIndiceActual = -1;
    bool mHayError = false;
    bool mMuestraAntes = false; // a save showed the barcode's article instead of saving
    QStringList mBase;          // the boxes as last cleared or shown (TomaBase)
    // Boxes whose check could not read what it shows with them (a
    // category's weighable flag, a code's description, the article
    // itself): the save refuses until they are read again.
    QStringList mSinLeer;
    // Settings the save depends on whose read failed: the save refuses
    // until they are read again.
    QStringList mAjustesSinLeer;
    QString mMostrado;          // code of the article shown, trimmed ("" none)
    QString mBarraMostrada;     // the barcode it was shown with, trimmed
    ado::Recordset rsArticulo;
    ado::Recordset rsAuxiliar;
    QStringList mSentencias;
    QString mIdLista;
    QString mPrecioClase;
    std::unique_ptr<util::UtilDialogo> mDialogo;
    bool mEsNuevo = false;
    bool mExiste = false;
    // Why the last request to the master-article service got no answer, as
    // the message line tells it: it could not connect, or it connected and
    // did not answer in time ("" when it answered or was not asked). The
    // barcode lookup then asks no picture: the operator waited once.
    QString mMaestraSinRespuesta;
    vb::Moneda mAlicuotaIva;
    bool mGrabando = false;       // the save command was given (kept after it)
    bool enGrabacion_ = false;    // the save command is running
    bool descargaPendiente_ = false;
    bool mPreciosConIva = false;
    vb::Moneda mUltimoPrecio;
    vb::Moneda mUltimoCosto;
    bool mRetail = false;
    QString mRutaImagenes;
    int mDigitosBalanza = 5;
    std::vector<bool> causesValidation_;

    // controls
    std::array<QLineEdit *, 4> TxtDesc_{};
    std::array<QLabel *, 5> lblDesc_{};
    std::array<QCheckBox *, 2> ChkFields_{};
    QCheckBox *ChkBaseMaestra_ = nullptr, *ChkBuscarImagen_ = nullptr, *ChkOrdenDP_ = nullptr,
              *ChkControlPrecios_ = nullptr, *ChkLimpiar_ = nullptr;
    QPushButton *CmdAlta_ = nullptr, *CmdConsultar_ = nullptr, *CmdCancelar_ = nullptr, *CmdMaestro_ = nullptr,
                *CmdPegar_ = nullptr, *CmdBuscar1_ = nullptr, *CmdGoogle_ = nullptr, *CmdQuitar1_ = nullptr;
    QLabel *Label1_ = nullptr, *LblProceso_ = nullptr, *lblMensaje_ = nullptr, *LblLista_ = nullptr,
           *lblPreciosIva_ = nullptr, *lbRubro4_ = nullptr, *PicLogo_ = nullptr;
    std::vector<QLabel *> etiquetas_;
    QFrame *Frame1_ = nullptr;
    QImage imglogo_;
    QString mTrabajo; // the working picture file this form wrote last
};
