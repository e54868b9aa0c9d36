#pragma once
// What the three lookup dialogs (FrmCons, Lib_FrmCons3, Lib_FrmCons3Tree)
// share: the sizable tool window, the variables every lookup sets and
// reads, the search panel and its boxes, the buttons' frame with accept and
// cancel, the pop-up menu nothing shows, and the list's rules the two list
// dialogs have alike (sorting, reading a chosen row, sizing to the columns).
// Each dialog builds its own controls in its own order and calls these.
#include "platform/controls/ListView.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/ErrorTail.h"

#include <QComboBox>
#include <QDialog>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

class FrmConsComun : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    ~FrmConsComun() override;

    // ---- public variables every lookup dialog has (each dialog's header
    // gives the order of its whole interface)
    QString Sql;
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto = QString();
    std::optional<QVariantList> Valores;

    // ---- controls every lookup dialog has
    QWidget *picFields = nullptr;
    std::vector<QComboBox *> CmbSearch;
    QLabel *lblFieldName = nullptr;
    QFrame *Frame1 = nullptr;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;

    // ---- event handlers every lookup dialog has
    virtual void CmbSearch_Change(int Index) = 0;
    virtual void CmdAceptar_Click() = 0;
    // Nothing chosen: empty value, no lists; the dialog hides itself.
    void CmdCancelar_Click();

    // ui::ModalDialog: the dialog's own name.
    QString modalName() const override { return nombre_; }
    void showModal() override;

protected:
    // The border and title bar of a sizable tool window, in twips: the
    // dialogs' sizes and layout rules are of their outer rectangle, Qt's of
    // the client area.
    static constexpr int kMarcoAncho = 120;
    static constexpr int kMarcoAlto = 375;

    // A sizable tool window captioned "Consulta...", named nombre.
    explicit FrmConsComun(const QString &nombre);
    // The designed place and outer size, in twips.
    void DisenoExterior(int l, int t, int w, int h);
    // The window's outer width in twips (the list dialogs publish it).
    int Width() const;

    // Escape and the close box cancel.
    void reject() override;
    // A new size lays the dialog out (Form_Resize).
    void resizeEvent(QResizeEvent *e) override;
    // The layout of the dialog's size; none: the controls keep their places.
    virtual void Form_Resize() {}

    // Shown modally, ready for typing a search in box 0 (Enter still
    // accepts through the default button); what the operator chose, read
    // once the dialog has hidden itself.
    template <class Resultado>
    Resultado MuestraYLee()
    {
        CmbSearch[0]->setFocus(Qt::OtherFocusReason);
        ui::ShowModal(*this);
        Resultado r;
        r.ValorDevuelto = ValorDevuelto;
        r.Valores = Valores;
        return r;
    }

    // The panel and its hidden field label (positions in twips).
    void CreaPanel(int l, int t, int w, int h);
    void CreaEtiquetaCampo();
    // Search box index of the panel (a control array member knowing its
    // index); its change and click search.
    QComboBox *NuevaCaja(int index, QComboBox::InsertPolicy orden = QComboBox::NoInsert);
    // caja, whose keys (F5, the arrows) now reach the dialog's eventFilter.
    QComboBox *EscuchaTeclas(QComboBox *caja);

    // The buttons' frame, in twips: its place, the buttons' height and
    // each one's left; with nueva, "&Nueva Busqueda" too, which is
    // returned (the dialog connects it). formularios: the buttons in the
    // forms' font, else in the dialog's.
    struct Botonera {
        int l, t, w, h;
        int alto;
        int aceptar, cancelar;
        std::optional<int> nueva;
        bool formularios = true;
    };
    QPushButton *CreaBotonera(const Botonera &b);
    // MNU_Emergente with its three items.
    QMenu *CreaMenuEmergente();
    // Box 0, the view, accept, cancel, new search.
    void OrdenTabulacion(QWidget *vista, QWidget *nueva);

    // Down, Up, Page Down and Page Up in a search box go to the view
    // without being replayed there; true when the key was one of them.
    static bool PasaALaVista(short &KeyCode, QWidget *vista);

    // Accept: the steps under the tail "CmdAceptar_Click"; the dialog hides
    // itself unless an answer left them.
    void Acepta(const vb::ReportFn &informe, std::initializer_list<std::function<void()>> pasos);

    // ---- the two list dialogs' controls and rules
    // ListView1 in the panel, and HScroll1 under it (small and large change
    // 480), in twips.
    ctl::ListView *CreaLista(int l, int t, int w, int h);
    QScrollBar *CreaBarra(int l, int t, int w, int h);
    // Row k (1-based) selected and scrolled into view; 0 leaves the
    // selection where it was.
    static void SeleccionaFila(ctl::ListView &lista, long k);
    // A row's text in the named column (IndiceColumna's rule); previo when
    // no column has that name.
    static QString ValorFila(ctl::ListView &lista, const ctl::ListItem &fila, const QString &columna,
                             const QString &previo);
    // Where the lists' accept differs.
    struct LecturaEleccion {
        // With check boxes and no CampoDevuelto, the first column is read.
        bool primeraColumnaSinCampo = false;
        // A CampoDevuelto that is no column keeps the value read before it
        // (else it reads empty).
        bool campoAusenteGuardaPrevio = false;
    };
    // The chosen values of a list: the ticked rows' values of CampoDevuelto
    // in Valores, or the selected row's values of CmpsDevueltos in Valores
    // and of CampoDevuelto in ValorDevuelto.
    void LeeEleccion(ctl::ListView &lista, const LecturaEleccion &como);
    // A click on a column header: sorted on it, the direction flipped.
    static void OrdenaPorColumna(ctl::ListView &lista, int ColumnIndex);
    // Each search box over its column (left, width less 50 twips); the
    // columns' total width in twips.
    double ColocaCajas(ctl::ListView &lista);
    // The panel, the list and the scroll bar for columns total twips wide;
    // the window's outer width for them, within the screen, in twips.
    double AjustaAColumnas(ctl::ListView &lista, QScrollBar *barra, double total);
    // The screen's width in twips (no screen: no bound).
    double AnchoPantalla() const;

private:
    QString nombre_;
};
