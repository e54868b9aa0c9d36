/*
 * A dialog that lists the rows of the statement in Sql, with a search box over each column, and
 * hands back the chosen row. The first showing loads it: Form_Load reads the recordset, Encolumnar
 * makes the headers and boxes, the rows fill both, and the widths follow from the longest texts
 * found. Box i of CmbSearch belongs to column i + 1 of ListView1, and its Tag holds the longest
 * value, so the two must stay in step. RsConsulta is set only while the load runs. Typing in a box
 * selects the first row that starts with the text, and the button, a double click and Return all
 * end in CmdAceptar_Click.
 */
#include "lookup/forms/FrmCons.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorTail.h"
#include "startup/forms/LecturaConAviso.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

using util::UtilControles;
using util::UtilTexto;

namespace {

// The widest sized text of the suite's tables, in characters.
constexpr long kAnchoMaximoCampo = 255;

// The box keeps its items sorted, letter case ignored.
void AgregaOrdenado(QComboBox *c, const QString &v)
{
    // Filling the list is no typing: the box neither searches nor shows the item.
    const QSignalBlocker quieto(c);
    // Qt makes the first item put into an empty box the current one, which would replace the text,
    // so the text is saved here and put back at the end.
    const QString texto = c->currentText();
    int i = 0;
    // Stops at the first item that sorts after v: "juan" goes between "Ana" and "Luis", at index
    // 1. Equal texts keep their order of arrival.
    while (i < c->count() && c->itemText(i).compare(v, Qt::CaseInsensitive) <= 0)
        ++i;
    c->insertItem(i, v);
    c->setCurrentIndex(-1);
    c->setEditText(texto);
}

} // namespace

// Box 0 has to exist before the load, as Encolumnar copies its geometry for the boxes it adds. The
// field name it gets here lasts until the first column gives it its own.
FrmCons::FrmCons()
    : FrmConsComun(QStringLiteral("FrmCons"))
{
    DisenoExterior(60, 300, 7320, 4410);

    CreaPanel(0, 0, 7200, 3975);
    ListView1 = CreaLista(0, 360, 7335, 3255);
    CreaEtiquetaCampo();
    NuevaCaja(0)->setGeometry(ctl::Twips(0, 0, 1815, 315));
    util::SetDataField(CmbSearch[0], QStringLiteral("IdArticulo"));

    HScroll1 = CreaBarra(0, 3600, 7215, 255);
    // Its buttons in the dialog's own font.
    CreaBotonera({.l = 1440, .t = 3960, .w = 4935, .h = 255, .alto = 255, .aceptar = 120, .cancelar = 3000,
                  .nueva = std::nullopt, .formularios = false});

    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    // The key is passed by reference, so a handler that sets it to 0 tells the control so.
    connect(ListView1, &ctl::ListView::KeyDown, this, [this](short &k, short &s) { ListView1_KeyDown(k, s); });
    connect(ListView1, &ctl::ListView::DblClick, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &ctl::ListView::ColumnClick, this, [this](int c) { ListView1_ColumnClick(c); });
}

FrmCons::~FrmCons() = default;

// ---------------------------------------------------------------- loading

void FrmCons::showEvent(QShowEvent *e)
{
    // Loading goes first, so the list is filled and the width settled before the base class
    // handles the showing.
    Load();
    QDialog::showEvent(e);
}

void FrmCons::Load()
{
    if (cargado_)
        return;
    // Set before the load and not after it: a second call while Form_Load is still running returns
    // at once, and later showings do not read the data again.
    cargado_ = true;
    Form_Load();
}

void FrmCons::Form_Load()
{
    // What the operator does in the dialog during the load starts nothing
    // inside it; a close waits for its end.
    ui::Ocupado ocupado;
    vb::Tail tail(QStringLiteral("FORM_LOAD"), util::DialogoErrorReport());
    ado::Recordset rs;
    // Points at a local recordset, so it must be cleared before this method returns.
    RsConsulta = &rs;
    const QIcon icono = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // The steps sit in a lambda so that an early return leaves only the lambda and the clearing of
    // RsConsulta below still runs.
    [&] {
        Valores = QVariantList();
        if (!tail.step([&] { ListView1->ClearListItems(); }))
            return;
        // A list of a large table takes a while: the notice's Cancelar
        // stops the read and leaves the list empty (the recordset closed,
        // as after a refused statement), with nothing told.
        if (!tail.step([&] { LeeConAviso(*gConexion, Sql, rs, QStringLiteral("Consulta"), QStringLiteral("Buscando...")); }))
            return;
        if (!tail.step([&] { ListView1->setCheckBoxes(CheckBoxes); }))
            return;
        // Has to come before the rows, which need the columns and one box for each of them.
        if (!tail.step([&] { Encolumnar(); }))
            return;
        const bool filas = tail.step([&] {
            // A closed or empty recordset still counts as success, so the dialog is laid out with
            // no rows.
            if (rs.State() == 0 || rs.Eof())
                return;
            const ado::Fields campos = rs.Fields();
            const long n = campos.Count();
            while (!rs.Eof()) {
                ctl::ListItem fila = ListView1->AddListItem(UtilTexto::TextoValor(campos.Item(0L)).trimmed());
                // List items count from 1 and the tree's top-level items from 0.
                ListView1->topLevelItem(fila.Index() - 1)->setIcon(0, icono);
                // Further fields as read: the search compares with them as shown.
                for (long i = 1; i < n; ++i)
                    fila.setSubItems(int(i), UtilTexto::TextoValor(campos.Item(i)));
                for (long i = 0; i < n && size_t(i) < CmbSearch.size(); ++i) {
                    const QString v = UtilTexto::TextoValor(campos.Item(i)).trimmed();
                    if (v.isEmpty())
                        continue;
                    QComboBox *caja = CmbSearch[size_t(i)];
                    // A value enters the box once, however many rows repeat it.
                    if (UtilControles::BuscarEnCombo(v, *caja) == -1)
                        AgregaOrdenado(caja, v);
                    // The Tag keeps the longest trimmed value of the column for the width step:
                    // after "Ana", "Martina" and "Luis" it holds "Martina".
                    if (v.size() > util::Tag(caja).trimmed().size())
                        util::SetTag(caja, v);
                }
                rs.MoveNext();
            }
        });
        if (!filas)
            return;
        if (!tail.step([&] {
                if (rs.State() == 0)
                    return;
                const ado::Fields campos = rs.Fields();
                // A column whose values were all blank has no Tag yet. It gets a run of X as long
                // as the field's defined size, so that it is measured like the others.
                for (QComboBox *caja : CmbSearch) {
                    if (!util::Tag(caja).trimmed().isEmpty())
                        continue;
                    const int k = campos.IndexOf(util::DataField(caja));
                    // A long text's size (two thousand million) is no width.
                    if (k >= 0)
                        util::SetTag(caja, QString(int(std::clamp(campos.Item(long(k)).DefinedSize(), 0L, kAnchoMaximoCampo)),
                                                   QLatin1Char('X')));
                }
            }))
            return;
        double total = 0;
        if (!tail.step([&] {
                const QFontMetrics fm(font());
                auto equis = [&](qsizetype n) { return ctl::Tw(fm.horizontalAdvance(QString(n, QLatin1Char('X')))); };
                // These widths replace the provisional ones from Encolumnar. Texts are measured as
                // runs of X, plus 6 in the first column, which also holds the icon, and 2 in the
                // others: a longest value of 10 characters gives 16 and 12.
                for (int i = 1; i <= ListView1->ColumnHeaderCount(); ++i) {
                    QComboBox *caja = CmbSearch[size_t(i - 1)];
                    ListView1->setColumnHeaderWidth(i, equis(util::Tag(caja).trimmed().size()) + equis(i == 1 ? 6 : 2));
                }
                total = ColocaCajas(*ListView1);
            }))
            return;
        if (!tail.step([&] {
                // The screen limit is applied last, so it wins over the minimum for the buttons.
                // With the button frame at its designed 4935 twips that minimum is about 5175.
                double ancho = AjustaAColumnas(*ListView1, HScroll1, total);
                // A narrow result still shows the whole of the buttons.
                ancho = std::min(std::max(ancho, double(ctl::Tw(Frame1->width()) + 240)), AnchoPantalla());
                resize(std::max(1, ctl::PxCercano(ancho - kMarcoAncho)), height());
            }))
            return;
        if (!tail.step([&] { UtilControles::AjustarFormulario(this, false); }))
            return;
        // Closed this late because the width step still asks the fields for their defined sizes.
        tail.step([&] { gConexion->CierraRecordset(rs); });
    }();
    RsConsulta = nullptr;
}

void FrmCons::Encolumnar()
{
    // Cleared before the test below, so a refused statement does not leave the headers of an
    // earlier one.
    ListView1->ClearColumnHeaders();
    // A statement the database refused has been reported once already.
    if (!RsConsulta || RsConsulta->State() == 0)
        return;
    const QFontMetrics fm(font());
    const ado::Fields campos = RsConsulta->Fields();
    for (long i = 0; i < campos.Count(); ++i) {
        const ado::Field f = campos.Item(i);
        const long w = std::clamp(f.DefinedSize(), 0L, kAnchoMaximoCampo);
        // Boxes are made only when the statement has more columns than there are boxes; those
        // already there are renamed and reused.
        if (size_t(i) >= CmbSearch.size())
            NuevaCaja(int(i))->setGeometry(CmbSearch[0]->geometry());
        QComboBox *caja = CmbSearch[size_t(i)];
        util::SetDataField(caja, f.Name());
        caja->setVisible(true);
        caja->setToolTip(f.Name());
        ListView1->AddColumnHeader(f.Name(), ctl::Tw(fm.horizontalAdvance(QString(int(w), QLatin1Char('X')))));
    }
}

// ----------------------------------------------------------------- layout

void FrmCons::Form_Resize()
{
    // Each step stands alone, so one that fails does not hold back the rest. The sums are in twips
    // with the window frame added: at a height of 4410 and buttons of 255, the panel gets 4410 -
    // 255 - 480 = 3675 and the list 3675 - 255 - 600 = 2820. The lower limit of 1 keeps a very
    // small window from giving sizes of zero or less.
    auto tail = vb::Tail::Skipping(QStringLiteral("Form_Resize"));
    const int H = ctl::Tw(height()) + kMarcoAlto, W = ctl::Tw(width()) + kMarcoAncho;
    const int fh = ctl::Tw(Frame1->height());
    const int panelAlto = H - fh - 480;
    tail.step([&] { picFields->resize(picFields->width(), std::max(1, ctl::PxCercano(panelAlto))); });
    tail.step([&] { ListView1->resize(ListView1->width(), std::max(1, ctl::PxCercano(panelAlto - fh - 600))); });
    tail.step([&] { Frame1->move(Frame1->x(), ctl::PxCercano(H - fh - 420)); });
    tail.step([&] { HScroll1->move(HScroll1->x(), ctl::PxCercano(panelAlto - ctl::Tw(HScroll1->height()) - 120)); });
    tail.step([&] { HScroll1->resize(std::max(1, ctl::PxCercano(W - 120)), HScroll1->height()); });
    // Centres the buttons: a width of 7320 and a frame of 4935 give 3660 - 2467.5 = 1192.5 twips.
    tail.step([&] { Frame1->move(ctl::PxCercano(W / 2.0 - ctl::Tw(Frame1->width()) / 2.0), Frame1->y()); });
}

void FrmCons::HScroll1_Change()
{
    vb::Tail tail(QStringLiteral("HScroll1_Change"), util::DialogoErrorReport());
    // The panel moves left by the bar's value in twips, so its contents travel with it.
    tail.step([&] { picFields->move(-ctl::PxCercano(HScroll1->value()), picFields->y()); });
}

// ------------------------------------------------------ searching, choosing

long FrmCons::Busqueda(long &Clave, QString &QueValor)
{
    // Returns the row number counted from 1, or 0 when no row starts with the text. Clave 0 looks
    // in the first column and k in sub-item k. An empty text matches the first row, if there is
    // one.
    const QString buscado = QueValor.trimmed();
    for (int i = 1; i <= ListView1->ListItemCount(); ++i) {
        const ctl::ListItem fila = ListView1->ListItems(i);
        const QString v = Clave <= 0 ? fila.Text() : fila.SubItems(int(Clave));
        if (v.left(buscado.size()).compare(buscado, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

short FrmCons::IndiceColumna(QString &Columna)
{
    return short(ListView1->ColumnIndex(Columna));
}

void FrmCons::CmbSearch_Change(int Index)
{
    if (size_t(Index) >= CmbSearch.size() || ListView1->ColumnHeaderCount() <= Index)
        return; // a box over no column searches nothing
    // The box's index serves directly as the key of Busqueda: box 0 searches the item's text, box
    // 2 its second sub-item.
    long clave = UtilTexto::TextoAEntero(QString::number(Index));
    QString valor = CmbSearch[size_t(Index)]->currentText().trimmed();
    SeleccionaFila(*ListView1, Busqueda(clave, valor));
}

void FrmCons::ListView1_ColumnClick(int ColumnIndex)
{
    OrdenaPorColumna(*ListView1, ColumnIndex);
}

void FrmCons::ListView1_DblClick()
{
    CmdAceptar_Click();
}

void FrmCons::ListView1_KeyDown(short &KeyCode, short)
{
    if (KeyCode == ctl::vbKey::Return) {
        // The key is used up here, and the 0 goes back to the control through the reference.
        KeyCode = 0;
        CmdAceptar_Click();
    }
}

void FrmCons::CmdAceptar_Click()
{
    // The rows are removed once read: a form shown again lists none.
    Acepta(util::DialogoErrorReport(), {
        [&] { LeeEleccion(*ListView1, {.primeraColumnaSinCampo = false, .campoAusenteGuardaPrevio = true}); },
        [&] { ListView1->ClearListItems(); },
    });
}
