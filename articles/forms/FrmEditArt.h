#pragma once
// The article edit form: one article with its price in one list and price
// class, its currency, tax data, kitchen/bar destinations and picture.
//
// A single default instance (Instancia): setting its public members does
// not load it; the first access to a control (txt(), Brixel1() ...) or the
// showing runs Form_Load. Closing it unloads it and releases the instance.
//
// The form keeps its window work here; the field rules (ValidacionArticulo),
// the save (GuardarArticulo) and the related descriptions
// (DescripcionesRelacionadas) are plain classes the hotel form shares.
// Sources: FrmEditArt.cpp (layout, load, detail mode), FrmEditArtCampos.cpp
// (validation and field events), FrmEditArtBarra.cpp (toolbar commands and
// save glue), FrmEditArtImagen.cpp (picture panel).
#include "articles/GuardarArticulo.h"
#include "articles/ValidacionArticulo.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/FormularioDiferido.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class cFormulas;
namespace ctl { class Brixel2021; }
namespace util { class UtilDialogo; }

// Where the hotel variant of the form behaves otherwise; the defaults are
// the standard form's.
struct VarianteFormulario {
    bool modoBarraUno = true;       // the load puts the toolbar in its mode 1
    bool carpetaPorDefecto = true;  // the load writes the default pictures folder when none is set
    bool precioLista = true;        // the fill prices the article into the PRECIO1 box
    bool cocinaSinDestinos = false; // an article without destinations shows Cocina ticked
    bool validaAlGrabar = false;    // leaving a box validates it also while a save runs
    bool abreVisor = true;          // the picture's double-click and Abrir open the viewer
    VarianteValidacion validacion;
    VarianteGuardado guardado;
};

// The form's controls and their places (twips). A box with enMarco sits in
// the price frame, its place relative to the frame.
struct DisenoFormulario {
    struct Caja {
        int indice;
        const char *campo;
        const char *tag;
        int largo;
        const char *etiqueta; // nullptr: no caption
        int izquierda, arriba, ancho;
        int etiquetaIzquierda, etiquetaAncho;
        bool enMarco = false;
    };
    struct Lugar {
        int izquierda, arriba, ancho, alto;
    };
    int ancho, alto;
    int cantidadCajas;
    std::vector<Caja> cajas;
    const char *marcoPrecios = nullptr; // caption of the price frame; none when nullptr
    Lugar lugarMarcoPrecios{};
    std::vector<std::pair<const char *, const char *>> destinos; // caption, DestinoComanda letter
    int pasoDestino = 2160, anchoDestino = 1800;                 // their spacing in the frame
    Lugar marcoDestinos, etiquetaMoneda, moneda, exento, descRubro, descUnidad, etiquetaImagen, imagen;
    Lugar pegar, buscar, abrir, google, quitar;
    // Tab and Enter order: box indexes as the boxes are laid out, with
    // kOrdenMoneda where the currency combo comes; empty goes by index.
    static constexpr int kOrdenMoneda = -1;
    std::vector<int> ordenTabulacion;
};

class FrmEditArt : public ctl::FormularioDiferido {
    Q_OBJECT
public:
    // The default instance, created at first use (not loaded).
    static FrmEditArt &Instancia();
    static bool Existe();
    ~FrmEditArt() override;

    // ---- public members
    QString pIdArticulo;
    QString ClasePRdef;
    QString ListaDef;
    QString NOM_PCLASE1, NOM_PCLASE2, NOM_PCLASE3, NOM_PCLASE4, NOM_PCLASE5, NOM_PCLASE6, NOM_PCLASE7,
        NOM_PCLASE8;
    bool pAceptar = false;
    bool pCancelar = false;
    bool gDevolucionProveedor = false;
    bool NoCalculaDescuentos = false;

    // ---- controls (each access loads the form first)
    // txtFields(i); nullptr for the indexes without a box (6, 11 .. 18).
    QLineEdit *txtFields(int index);
    const std::vector<QLineEdit *> &txtFieldsArray();
    QCheckBox *ChkComanda(int index);
    QCheckBox *ChkFields(int index);
    QComboBox *CmbMoneda();
    QLabel *lblDesc(int index);
    QLabel *PicLogo();
    ctl::Brixel2021 *Brixel1();
    QPushButton *Boton(const QString &nombre); // cmdPegar, CmdBuscar, CmdAbrir, CmdGoogle, cmdQuitar
    // The picture held by the hidden image imglogo, and its tool tip.
    const QImage &imglogo() const { return imglogo_; }
    QString imglogoToolTip() const { return imglogoToolTip_; }
    // What PicLogo shows (the painted preview).
    QImage PicLogoImagen() const;

    // ---- public methods
    bool DatosValidos();
    void DetalleOn(bool Off);
    void InicializaDetalle();
    void AsignarDatos();
    void ActualizarDatos();
    void CampoValida(QLineEdit *Texto);
    // Shows the picture of the file Imagen; false when there is none (a file
    // that is no picture is told).
    bool AsignarFoto(const QString &Imagen);
    void inicializa();
    void VerRelacion();
    void Brixel1_Click(QString &Boton);
    void Brixel1_Click(const QString &Boton)
    {
        QString b = Boton;
        Brixel1_Click(b);
    }

    // Read-only views of the form state, for the main window and tests.
    bool EsNuevo() const { return EsNuevo_; }
    bool EsModificacion() const { return EsModificacion_; }
    bool EsBaja() const { return EsBaja_; }
    bool HayError() const { return HayError_; }
    bool Grabando() const { return Grabando_; }
    QString CarpetaImagenes() const { return CarpetaImagenes_; }

    // Unloads the form: the article released, the window hidden and the
    // default instance dropped (deleted once control returns to the loop).
    // Asked for while the form saves, it is done when the save has ended.
    virtual void Unload();

    // ui::ModalDialog
    QString modalName() const override { return QStringLiteral("FrmEditArt"); }

signals:
    // An article saved or deleted without error (so the main window reads
    // its grid again).
    void ArticuloGuardado();

protected:
    void closeEvent(QCloseEvent *e) override;
    // Escape, wherever the focus is: see Escape().
    void reject() override;

protected:
    FrmEditArt(const DisenoFormulario &diseno, VarianteFormulario variante);
    // Runs before the fill puts the row's columns into the bound boxes.
    virtual void PreparaCampos() {}
    // A text the form itself puts in a box is shown whole: a box's limit
    // bounds typing only (a description the quick entry stored longer, a
    // chosen picture's long path).
    static void MuestraEnCaja(QLineEdit *caja, const QString &texto);
    const VarianteFormulario variante_;
    bool EnGrabacion() const { return enGrabacion_; }

private:
    FrmEditArt();
    void Comando(QString &Boton);
    static DisenoFormulario DisenoEstandar();
    void ConstruyeControles(const DisenoFormulario &d);
    void AjustaBarra();
    void Form_Load() override;
    void LeeAjustes();
    void Form_KeyDown(short KeyCode, short Shift) override;
    // Escape abandons an open entry as Cancelar does (asking first); with
    // no entry open it closes the form, as Cerrar does.
    void Escape();
    QStringList NombresClases() const;

    // field events
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyDown(int Index, short KeyCode, short Shift) override;
    void txtFields_KeyPress(int Index, int &KeyAscii) override;
    void CambiaFoco(int indice, const QFocusEvent &e) override;
    void txtFields_Validate(int Index, bool &Cancel);
    void ValidaCodigo(QLineEdit *Texto, const QString &texto, QString &mensaje);
    void ConsultarCampo();

    // toolbar and save
    QString CodigoNuevo();
    void EnfocaCodigo();
    void ArmaDatosGuardado(ArticuloAGuardar &a);

    // pictures
    void CmdBuscar_Click();
    void CmdAbrir_Click();
    void cmdPegar_Click();
    void CmdGoogle_Click();
    void cmdQuitar_Click();
    void imglogo_DblClick();
    void PintaLogo();
    void LimpiaMostrado();
    void MuestraTerminosPrecio(const TerminosPrecio *t);
    void RecalculaPrecioMostrado();

    static FrmEditArt *instancia_;

    // state
    ado::Recordset RsArticulo;
    QString TablaArticulos;
    QString CarpetaImagenes_;
    bool ConsultaPorCodigo_ = false;
    bool EsNuevo_ = false;
    bool EsModificacion_ = false;
    bool EsBaja_ = false;
    bool HayError_ = false;
    bool Grabando_ = false;
    bool enGrabacion_ = false; // a save or delete command is running
    bool descargaPendiente_ = false;
    // A read of the load, or of the checks of the save under way, failed:
    // the save writes nothing (what the form shows may be defaults).
    bool cargaFallida_ = false;
    bool validacionFallida_ = false;
    ArticuloMostrado mostrado_; // the price, its terms and the currency shown with the article
    QLineEdit *CampoActual = nullptr;
    int IndiceCampoActual = -1;
    std::unique_ptr<cFormulas> EvaluadorFormulas;
    std::unique_ptr<util::UtilDialogo> dialogo_;
    std::vector<bool> causesValidation_;

    // controls
    std::vector<QLabel *> etiquetas_;
    QLabel *etiquetaPrecio_ = nullptr; // the price box's caption
    std::vector<QCheckBox *> ChkComanda_;
    QCheckBox *ChkFields0_ = nullptr;
    QGroupBox *Frame1_ = nullptr;
    QGroupBox *marcoPrecios_ = nullptr;
    QComboBox *CmbMoneda_ = nullptr;
    std::array<QLabel *, 2> lblDesc_{};
    QLabel *Label2_ = nullptr;
    QLabel *PicLogo_ = nullptr;
    QImage imglogo_;
    QString imglogoToolTip_;
    // Files found unreadable while this article is shown: told once each.
    QStringList imagenesIlegibles_;
    QPushButton *cmdPegar_ = nullptr, *CmdBuscar_ = nullptr, *CmdAbrir_ = nullptr, *CmdGoogle_ = nullptr,
                *cmdQuitar_ = nullptr;
    ctl::Brixel2021 *Brixel1_ = nullptr;
};
