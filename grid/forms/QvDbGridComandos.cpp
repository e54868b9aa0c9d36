// The grid control's commands: the command bar (search, refresh, fit,
// export), the search, the scope and sort menus, the sort pictures and the
// column chooser.
#include "grid/forms/QvDbGrid.h"

#include "grid/ExportarExcel.h"
#include "grid/forms/FrmCampos.h"
#include "platform/ui/Interaction.h"
#include "startup/forms/Dll_Display.h"

#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

const ctl::OLE_COLOR kResaltado = ctl::RGB(192, 232, 232);

} // namespace

// Keys are matched without regard to case, and a key that fits no branch does nothing.
void QvDbGrid::Toolbar1_ButtonClick(const QString &key)
{
    if (key.compare(QLatin1String("BUSCAR"), Qt::CaseInsensitive) == 0) {
        BuscarEnGrilla();
    } else if (key.compare(QLatin1String("ACTUALIZAR"), Qt::CaseInsensitive) == 0) {
        carga_.Actualiza();
    } else if (key.compare(QLatin1String("AJUSTACOL"), Qt::CaseInsensitive) == 0) {
        AjustarColumnas();
        // Emitted after the fit has returned, so a listener runs after AjustarColumnas;
        // PaginaLista calls the same fit without this signal.
        emit ColumnasAjustadas();
    } else if (key.compare(QLatin1String("Excel"), Qt::CaseInsensitive) == 0) {
        if (exportando_)
            return; // one export at a time
        // Stays set until the notice is closed below, so a second click that gets in while rows
        // are still being written returns at the test above.
        exportando_ = true;
        bool abierto = false;
        QElapsedTimer mostrado;
        // Returning true tells the export that the operator cancelled, false lets it go on. The
        // notice opens on the first call, so an export that reports no row never shows one. The
        // lambda holds references to locals and must not be kept after this method returns.
        const AvanceExportacion avance = [&abierto, &mostrado](long fila, long total) {
            if (!abierto) {
                gCartel.CartelInicio(QStringLiteral("Exportando a Excel"), true);
                abierto = true;
            }
            // The notice is painted and its Cancelar heard every 50 ms at
            // most: a row's line is only worth writing about as often.
            if (mostrado.isValid() && mostrado.elapsed() < 20)
                return false;
            // A timer never started is not valid, so the first call gets past the test above and
            // writes its line at once; from here the wait is counted anew.
            mostrado.start();
            bool cancelado = false;
            gCartel.CartelMostrar(cancelado, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                  QStringLiteral("%1 de %2").arg(fila).arg(total));
            return cancelado;
        };
        // Closed before the workbook opens or any message shows, so that
        // nothing waits behind it.
        const auto cierra = [&abierto] {
            // The export may call this itself and it is called again after it, so the flag makes
            // the second call harmless, and that second call covers an export that ended early.
            if (abierto)
                gCartel.CartelCerrar();
            abierto = false;
        };
        ExportarExcelPorRS(SentenciaExportacion(), true, QString(), QString(), QString(), avance, QString(), cierra);
        cierra();
        exportando_ = false;
    }
}

namespace {

// Marks the chosen item of a two-item menu; false when it already was.
bool eligeItem(QMenu *menu, int index)
{
    // The index counts from 1 and the action list from 0.
    const auto acts = menu->actions();
    if (index < 1 || index > acts.size())
        return false;
    QAction *a = acts[index - 1];
    // The mark in the item's own text is the only record of the choice kept here, so choosing the
    // marked item again leaves the caller's value as it was.
    if (a->text().contains(QStringLiteral("»")))
        return false;
    a->setText(QStringLiteral("» ") + a->text().trimmed());
    if (index != 1 && index != 2)
        return false;
    // Two spaces take the place of the mark so the captions stay lined up, and trimmed() above
    // drops them when the item is next chosen: "  Campo" becomes "» Campo", then "  Campo" again.
    QAction *otro = acts[index == 1 ? 1 : 0];
    otro->setText(otro->text().replace(QStringLiteral("» "), QStringLiteral("  ")));
    return true;
}

} // namespace

void QvDbGrid::Toolbar1_ButtonMenuClick(int index)
{
    // With 1 BuscarEnGrilla paints the matches in the rows already in the grid; with 2 it hands
    // the text to the loader.
    if (eligeItem(MenuBuscar, index))
        find_ = short(index);
}

void QvDbGrid::Toolbar2_ButtonMenuClick(int index)
{
    // Only stores the choice: unlike the sort pictures, this starts no load.
    if (eligeItem(MenuOrden, index))
        order_ = short(index);
}

void QvDbGrid::ImgOrdenAsc_Click()
{
    // The sort must be stored before CargarGrid is called; the three pictures differ only in this
    // value.
    ordenSent_ = 1;
    CargarGrid();
}

void QvDbGrid::ImgOrdenDesc_Click()
{
    ordenSent_ = 2;
    CargarGrid();
}

void QvDbGrid::ImgOrdenN_Click()
{
    ordenSent_ = 0;
    CargarGrid();
}

void QvDbGrid::txtBuscar_KeyDown(short KeyCode, short)
{
    // 13 is the Enter key. The focus moves to the grid even when the search returned early.
    if (KeyCode != 13)
        return;
    BuscarEnGrilla();
    MsFlexGrid->setFocus();
}

void QvDbGrid::BuscarEnGrilla()
{
    // A search changes the filter the running load reads with.
    if (carga_.EnCurso())
        return;
    QString texto = txtBuscar->text().trimmed();
    if (texto.compare(kPlaceholder, Qt::CaseInsensitive) == 0)
        texto.clear(); // the prompt is not a search text
    const QString campo = CboFiltroCampo->currentText();
    if (texto.isEmpty())
        texto = ui::InputBox(QStringLiteral("Campo seleccionado: ") + campo + QStringLiteral("\r\n") +
                             QStringLiteral("Ingrese el texto que desea buscar para el campo seleccionado: "));
    const bool todos = campo.compare(QLatin1String("Todos"), Qt::CaseInsensitive) == 0 || campo.isEmpty();
    ctl::FlexGrid *g = MsFlexGrid;

    if (find_ == 1) {
        int desde = 1, hasta = g->Cols() - 1;
        if (!todos) {
            desde = -1;
            for (int c = 1; c < g->Cols(); ++c)
                if (g->TextMatrix(0, c).compare(campo, Qt::CaseInsensitive) == 0) {
                    desde = c;
                    break;
                }
            hasta = desde;
        }
        if (desde > 0) {
            for (int r = 1; r < g->Rows(); ++r)
                for (int c = desde; c <= hasta; ++c)
                    if (g->TextMatrix(r, c).contains(texto, Qt::CaseInsensitive)) {
                        // The colour call takes no position, so the cell has to be made current
                        // first. The scan goes on after a match, which leaves the last one
                        // current.
                        g->setRow(r);
                        g->setCol(c);
                        g->setCellBackColor(kResaltado);
                    }
        }
    } else {
        if (!texto.trimmed().isEmpty()) {
            QStringList cabeceras;
            std::vector<int> tipos; // the page's field types: which columns to test first
            for (int c = 1; c < g->Cols(); ++c) {
                cabeceras << g->TextMatrix(0, c);
                // Filled in step with the headings: entry i of both lists belongs to grid column i
                // + 1.
                tipos.push_back(g->ColDataType(c));
            }
            const data::DialectoSql &motor = carga_.Motor();
            // Gives an empty string when the text is not a date by the strict reading.
            const auto literalFecha = [&motor](const QString &fecha) {
                const auto d = data::LeeFechaEstricta(fecha.trimmed());
                return d ? motor.LiteralFecha(*d) : QString();
            };
            const TerminoBusqueda t = ArmarBusqueda(texto, todos ? QStringLiteral("Todos") : campo, cabeceras,
                                                    carga_.ColumnasFecha(), carga_.Alias(), literalFecha, motor, tipos);
            // Returns before the loader is given any term, and the typed text stays in the box to
            // be corrected.
            if (t.fechaInvalida) {
                ui::MsgBox(QStringLiteral("Debe Ingresar un Formato de Fecha Válido."), vb::vbInformation,
                           QStringLiteral("Aviso al Usuario"));
                return;
            }
            if (!carga_.AgregaBusqueda(texto, todos ? QStringLiteral("Todos") : campo, cabeceras, t.termino))
                return; // cancelled: the grid and the search box stay as they were
        }
        carga_.Busca();
    }
    // The prompt counts as no text above, so the next search asks through the input box unless
    // something is typed.
    txtBuscar->setText(kPlaceholder);
}

void QvDbGrid::cmdColumnas_Click()
{
    FrmCampos dlg(this);
    const QString clave = carga_.Propiedades().primaryKey.trimmed();
    dlg.ColumnaClave = clave.isEmpty() ? QStringLiteral("ID") : clave;
    // The key column is not offered as a choice; it is added back below, once, whenever something
    // is chosen.
    for (const QString &c : carga_.ListaCampos())
        if (NombreLlano(c) != NombreLlano(dlg.ColumnaClave))
            dlg.gCampos << c;
    dlg.gOrdinalSel = ordinalSel_;
    dlg.gCamposSel = carga_.ListaCamposSel();
    dlg.Form_Load();
    ui::ShowModal(dlg);
    if (dlg.cancelar)
        return;

    // Nothing checked means every column.
    QStringList sel, lista;
    for (const QString &item : PartirLista(dlg.gCamposSel)) {
        // Brackets are taken off and put back, so "Precio" and "[Precio]" both end as "[Precio]".
        QString n = item;
        n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        n = n.trimmed();
        if (n.isEmpty() || NombreLlano(n) == NombreLlano(dlg.ColumnaClave))
            continue;
        const QString b = QLatin1Char('[') + n + QLatin1Char(']');
        lista << b;
        // The two lists run in step: lista keeps the bare name and sel what the statement selects.
        // With format 103, a date column gives "CONVERT(NVARCHAR,[Fecha],103) AS [Fecha]", the
        // alias keeping its heading.
        sel << (carga_.ColumnasFecha().contains(n, Qt::CaseInsensitive)
                    ? QStringLiteral("CONVERT(NVARCHAR,%1,%2) AS %1").arg(b).arg(carga_.Propiedades().formatDate)
                    : b);
    }
    if (!sel.isEmpty()) {
        sel << dlg.ColumnaClave;
        lista << dlg.ColumnaClave;
    }
    carga_.Propiedades().camposSel = sel.join(QLatin1String(", "));
    carga_.FijaListaCamposSel(lista.join(QLatin1String(", ")));
    ordinalSel_ = dlg.gOrdinalSel;
    CargarCampos();
    // isHidden() tells of the button's own state, so a grid whose window is not on screen yet
    // still saves its columns.
    if (!cmdColumnas->isHidden())
        GrabaCampos();
    ordenSent_ = 0;
    CargarGrid();
}
