// The main window's grid: row marks, the bulk actions on the marked rows
// and the article edit form opened on the current row.
#include "articles/AccionesMasivas.h"
#include "articles/ImagenArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilControles.h"
#include "platform/vb/Constants.h"
#include "startup/forms/EsperaGrabacion.h"
#include "platform/vb/ErrorTail.h"
#include "startup/forms/Dll_Display.h"

#include <QLineEdit>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr int kColArticulo = 2;
constexpr int kColLista = 8;

// The bulk actions' progress notice is the program's gCartel.
class AvisoCartel : public acciones::AvisoProgreso {
public:
    void Inicio(const QString &titulo, bool permiteCancelar) override { gCartel.CartelInicio(titulo, permiteCancelar); }
    void Mostrar(const QString &l1, const QString &l2) override
    {
        bool cancelado = false;
        gCartel.CartelMostrar(cancelado, QVariant(l1), QVariant(l2));
    }
    void Cerrar() override { gCartel.CartelCerrar(); }
    void Espera(const std::function<void()> &sentencias) override
    {
        // The building notice gives way to the wait's, which has a Cancelar.
        gCartel.CartelCerrar();
        EsperaGrabacion espera;
        sentencias();
    }
};

QLineEdit *CajaDeCampo(FrmEditArt &f, const QString &campo)
{
    const int i = util::UtilControles::IndiceCampo(campo, f.txtFieldsArray());
    return i < 0 ? nullptr : f.txtFields(i);
}

} // namespace

bool FrmEditArticulos::Marcada(ctl::FlexGrid &g, int fila) const
{
    // Read where it is: moving the current row would collapse the range.
    if (g.Cols() < 2 || fila < 1 || fila >= g.Rows())
        return false;
    return g.CellBackColorAt(fila, 1) == g.BackColorSel();
}

std::vector<int> FrmEditArticulos::FilasSeleccionadas(ctl::FlexGrid &MsGrid, bool *porMarcas) const
{
    std::vector<int> filas;
    if (porMarcas)
        *porMarcas = false;
    if (MsGrid.Rows() < 2)
        return filas;
    // The rows the operator sees: those marked, and those of the range
    // selected (a range of one row counts unless Ctrl just took its mark off).
    std::vector<int> marcadas;
    for (int r = 1; r < MsGrid.Rows(); ++r)
        if (Marcada(MsGrid, r))
            marcadas.push_back(r);
    const int r1 = std::max(1, MsGrid.Row());
    const int r2 = std::max(1, MsGrid.RowSel());
    const bool rango = r1 != r2 || r1 != filaDesmarcada_;
    // Marks that all lie in the range (the row a plain click or a load
    // painted) add nothing to it: the range is walked as it was selected.
    const int desde = std::min(r1, r2), hasta = std::max(r1, r2);
    const bool enElRango = rango && std::all_of(marcadas.begin(), marcadas.end(),
                                                [&](int r) { return r >= desde && r <= hasta; });
    if (marcadas.empty() || enElRango) {
        if (!rango)
            return filas;
        const int paso = r1 > r2 ? -1 : 1;
        for (int r = r1;; r += paso) {
            filas.push_back(r);
            if (r == r2)
                break;
        }
        return filas;
    }
    if (porMarcas)
        *porMarcas = true;
    filas = marcadas;
    if (rango)
        for (int r = desde; r <= hasta; ++r)
            if (!std::binary_search(marcadas.begin(), marcadas.end(), r))
                filas.push_back(r);
    std::sort(filas.begin(), filas.end());
    return filas;
}

void FrmEditArticulos::RealizaAccion(ctl::FlexGrid &MsGrid, QObject * /*Lvw*/, const QString &Accion)
{
    // A bulk action saves: nothing the operator does starts another save
    // inside it, and a close asked for meanwhile waits for its end.
    ui::Ocupado ocupado(ui::Ocupado::Grabacion);
    if (ocupado.Repetida())
        return;
    QStringList codigos;
    vb::Tail tail(QStringLiteral("RealizaAccion"), util::DialogoErrorReport());
    std::vector<int> filas;
    bool porMarcas = false;
    if (!tail.step([&] { filas = FilasSeleccionadas(MsGrid, &porMarcas); }))
        return;
    // A range is walked as the user sees it: the current row follows it
    // and ends on the other end. Marked rows are read where they are.
    const bool rango = !porMarcas;
    {
        // A plain move paints every row and then the current one, so each
        // row's paint of the walk is undone by the next: the row it ends on
        // is painted once. A Ctrl walk toggles each row's mark as it goes.
        const bool unaPintura = rango && !ctrl_ && !shift_ && !pintando_;
        bool movida = false;
        if (unaPintura)
            pintando_ = true;
        auto pinta = qScopeGuard([&] {
            if (!unaPintura)
                return;
            pintando_ = false;
            if (movida)
                QvDbGrid1_MSFlexGridRowColChange();
        });
        for (int fila : filas) {
            if (!tail.step([&] {
                    if (rango) {
                        movida = movida || MsGrid.Row() != fila;
                        MsGrid.setRow(fila);
                    }
                    codigos << MsGrid.TextMatrix(fila, kColArticulo).trimmed();
                }))
                return;
        }
    }
    AvisoCartel aviso;
    // The rows as the action left them; an action that changed nothing
    // (backed out of, refused or rolled back) leaves the marks for the next.
    if (acciones::RealizaAccion(codigos, Accion, listaDefecto_, &aviso).fin == acciones::Fin::Aplicado)
        QvDbGrid1->Releer();
}

// Each save of the form shows in the grid: the page is read again.
void FrmEditArticulos::SigueGuardados(FrmEditArt &f)
{
    connect(&f, &FrmEditArt::ArticuloGuardado, QvDbGrid1, &QvDbGrid::Releer, Qt::UniqueConnection);
}

// A loaded page (a list chosen, a search, a sort, a page turned, the page
// read again) shows no mark, yet an action takes the current row: it is
// painted as a plain move paints it, so the row an action takes is the one
// the user sees marked.
void FrmEditArticulos::MarcaFilaActual()
{
    ctl::FlexGrid &g = *QvDbGrid1->MsFlexGrid;
    if (g.Rows() < 2)
        return;
    const bool shift = shift_, ctrl = ctrl_;
    shift_ = ctrl_ = false;
    QvDbGrid1_MSFlexGridRowColChange();
    // An empty result shows one blank row, which no action takes: its mark
    // is taken off as Ctrl takes it off.
    if (g.TextMatrix(std::max(1, g.Row()), kColArticulo).trimmed().isEmpty()) {
        ctrl_ = true;
        QvDbGrid1_MSFlexGridRowColChange();
    }
    shift_ = shift;
    ctrl_ = ctrl;
}

void FrmEditArticulos::CmdArticulos_Click()
{
    AbreArticulo();
}

void FrmEditArticulos::QvDbGrid1_MsFlexGridDblClick()
{
    AbreArticulo();
}

namespace {
FrmEditArticulos::FormularioHotel &formularioHotel()
{
    static FrmEditArticulos::FormularioHotel f;
    return f;
}
} // namespace

void FrmEditArticulos::EstableceFormularioHotel(FormularioHotel f)
{
    formularioHotel() = std::move(f);
}

void FrmEditArticulos::AbreArticulo()
{
    ctl::FlexGrid &g = *QvDbGrid1->MsFlexGrid;
    if (g.Rows() < 1)
        return;
    QString lista, codigo;
    {
        auto lee = vb::Tail::Skipping(QStringLiteral("CmdArticulos_Click"));
        bool ok = lee.step([&] {
            lista = g.TextMatrix(g.Row(), kColLista).trimmed();
            codigo = g.TextMatrix(g.Row(), kColArticulo).trimmed();
        });
        if (!ok || lee.lastError())
            return;
    }
    if (esHotel && !formularioHotel()) {
        ui::MsgBox(QStringLiteral("El formulario de artículos de hotel todavía no está disponible."),
                   vb::vbOKOnly | vb::vbInformation);
        return;
    }
    auto skip = vb::Tail::Skipping(QStringLiteral("CmdArticulos_Click"));
    FrmEditArt &f = esHotel ? formularioHotel()() : FrmEditArt::Instancia();
    SigueGuardados(f);
    // The public variables first: the first control access below loads the
    // form, and its load handler reads the article they name.
    f.ClasePRdef = clasePrecio_;
    f.ListaDef = lista;
    f.pIdArticulo = codigo;
    QLineEdit *caja = nullptr;
    skip.step([&] {
        caja = CajaDeCampo(f, QStringLiteral("IDArticulo"));
        if (caja)
            caja->setText(codigo);
    });
    skip.step([&] {
        if (caja)
            f.CampoValida(caja);
    });
    skip.step([&] {
        f.show();
        f.raise();
        f.activateWindow();
    });
    skip.step([&] {
        QLineEdit *ruta = CajaDeCampo(f, QStringLiteral("RutaImagen"));
        if (ruta)
            f.AsignarFoto(Rt_ImgThumbs::RutaAbsoluta(ruta->text()));
    });
}

void FrmEditArticulos::QvDbGrid1_MSFlexGridKeyDown(short &KeyCode, short &Shift)
{
    shift_ = Shift == 1;
    ctrl_ = Shift == 2;
    if (KeyCode == 13)
        EnterEnGrilla();
}

void FrmEditArticulos::QvDbGrid1_MSFlexGridKeyUp(short & /*KeyCode*/, short & /*Shift*/)
{
    shift_ = false;
    ctrl_ = false;
}

// Enter opens the standard editor modally on the current row's article,
// alone (no list, no price class). With the editor already open beside the
// window it cannot be shown modally: it is brought forward with the code.
void FrmEditArticulos::EnterEnGrilla()
{
    ctl::FlexGrid &g = *QvDbGrid1->MsFlexGrid;
    if (g.Rows() < 2)
        return;
    const QString codigo = g.TextMatrix(g.Row(), kColArticulo).trimmed();
    // An empty result keeps one blank row: it has no article to open.
    if (codigo.isEmpty())
        return;
    const bool abierto = FrmEditArt::Existe() && FrmEditArt::Instancia().isVisible();
    FrmEditArt &f = FrmEditArt::Instancia();
    SigueGuardados(f);
    if (!abierto)
        f.pIdArticulo = codigo;
    QLineEdit *caja = CajaDeCampo(f, QStringLiteral("Idarticulo"));
    if (!caja)
        return;
    caja->setText(codigo);
    f.CampoValida(CajaDeCampo(f, QStringLiteral("IDArticulo")));
    if (QLineEdit *desc = CajaDeCampo(f, QStringLiteral("Descripcion"))) {
        desc->setFocus();
        desc->selectAll();
    }
    if (abierto) {
        f.raise();
        f.activateWindow();
        return;
    }
    ui::ShowModal(f);
}

// A range of rows (Shift, or a drag) spans whole rows, as the row it starts
// from is marked: the grid's own range went only between the two columns
// clicked. Its rows and the end it runs to stay as selected.
void FrmEditArticulos::RangoDeFilasEnteras()
{
    ctl::FlexGrid &g = *QvDbGrid1->MsFlexGrid;
    const int ultimaCol = g.Cols() - 1;
    if (!pintando_ && g.Row() != g.RowSel()) {
        rangoDesde_ = g.Row();
        rangoHasta_ = g.RowSel();
    }
    if (pintando_ || g.Row() == g.RowSel() || ultimaCol < 1 || (g.Col() == 1 && g.ColSel() == ultimaCol))
        return;
    // The cursor moves make no row change of the operator's.
    pintando_ = true;
    const int fila = g.Row(), hasta = g.RowSel();
    const bool redibuja = g.Redraw();
    g.setRedraw(false);
    auto skip = vb::Tail::Skipping(QStringLiteral("RangoDeFilasEnteras"));
    skip.step([&] {
        g.setCol(1);
        g.setRow(fila);
        g.setRowSel(hasta);
        g.setColSel(ultimaCol);
    });
    g.setRedraw(redibuja);
    pintando_ = false;
}

void FrmEditArticulos::QvDbGrid1_MSFlexGridRowColChange()
{
    if (shift_ || pintando_)
        return;
    pintando_ = true;
    ctl::FlexGrid &g = *QvDbGrid1->MsFlexGrid;
    auto skip = vb::Tail::Skipping(QStringLiteral("MSFlexGridRowColChange"));
    const int col = g.Col(), fila = g.Row();
    g.setRedraw(false);
    ctl::OLE_COLOR fondo = g.BackColorSel(), texto = g.ForeColorSel();
    const int ultimaCol = g.Cols() - 1;
    if (ctrl_ && rangoDesde_ >= 1 && std::max(rangoDesde_, rangoHasta_) < g.Rows()) {
        // The range the click ends stays marked: its rows are painted as
        // marks before the clicked row's mark is toggled.
        skip.step([&] {
            g.setRow(std::min(rangoDesde_, rangoHasta_));
            g.setCol(1);
            g.setRowSel(std::max(rangoDesde_, rangoHasta_));
            g.setColSel(ultimaCol);
            g.setFillStyle(ctl::FlexGrid::flexFillRepeat);
            g.setCellBackColor(g.BackColorSel());
            g.setCellForeColor(g.ForeColorSel());
            g.setRow(fila);
            g.setCol(1);
            g.setColSel(ultimaCol);
        });
    }
    rangoDesde_ = rangoHasta_ = -1;
    if (ctrl_) {
        skip.step([&] {
            g.setCol(1);
            g.setColSel(ultimaCol);
            if (g.CellBackColor() == g.BackColorSel()) {
                fondo = g.BackColor();
                texto = g.ForeColor();
                filaDesmarcada_ = fila;
            } else {
                filaDesmarcada_ = -1;
            }
        });
    } else {
        skip.step([&] {
            g.setRow(1);
            g.setCol(1);
            g.setRowSel(g.Rows() - 1);
            g.setColSel(ultimaCol);
            g.setFillStyle(ctl::FlexGrid::flexFillRepeat);
            g.setCellBackColor(g.BackColor());
            g.setCellForeColor(g.ForeColor());
            g.setRow(fila);
            g.setCol(1);
            g.setColSel(ultimaCol);
        });
        filaDesmarcada_ = -1;
    }
    skip.step([&] {
        g.setFillStyle(ctl::FlexGrid::flexFillRepeat);
        g.setCellBackColor(fondo);
        g.setCellForeColor(texto);
    });
    skip.step([&] {
        g.setCol(col);
        g.setRow(fila);
    });
    g.setRedraw(true);
    pintando_ = false;
}
