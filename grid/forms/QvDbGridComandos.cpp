// The grid control's commands: the command bar (search, refresh, fit,
// export), the search, the scope and sort menus, the sort pictures and the
// column chooser.
#include "grid/forms/QvDbGrid.h"

#include "data/BusquedaTrigramas.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/vb/ErrorVB.h"
#include "grid/ExportarExcel.h"
#include "grid/forms/FrmCampos.h"
#include "platform/ui/Interaction.h"
#include "startup/forms/CargaViva.h"
#include "startup/forms/Dll_Display.h"

#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

const ctl::OLE_COLOR kResaltado = ctl::RGB(192, 232, 232);

QString literalFecha(const QString &texto)
{
    const auto d = data::LeeFechaEstricta(texto.trimmed());
    return d ? gConexion->Dialecto().LiteralFecha(*d) : QString();
}

} // namespace

void QvDbGrid::Toolbar1_ButtonClick(const QString &key)
{
    if (key.compare(QLatin1String("BUSCAR"), Qt::CaseInsensitive) == 0) {
        BuscarEnGrilla();
    } else if (key.compare(QLatin1String("ACTUALIZAR"), Qt::CaseInsensitive) == 0) {
        if (sinCampos_) {
            LoadQvDBGrid(); // its fields were never read
            return;
        }
        filtroBusqueda_.clear();
        totalRegistros_ = 0;
        cancelarCarga_ = false;
        CargarPaginas();
    } else if (key.compare(QLatin1String("AJUSTACOL"), Qt::CaseInsensitive) == 0) {
        AjustarColumnas();
        emit ColumnasAjustadas();
    } else if (key.compare(QLatin1String("Excel"), Qt::CaseInsensitive) == 0) {
        if (exportando_)
            return; // one export at a time
        exportando_ = true;
        bool abierto = false;
        QElapsedTimer mostrado;
        const AvanceExportacion avance = [&abierto, &mostrado](long fila, long total) {
            if (!abierto) {
                gCartel.CartelInicio(QStringLiteral("Exportando a Excel"), true);
                abierto = true;
            }
            // The notice is painted and its Cancelar heard every 50 ms at
            // most: a row's line is only worth writing about as often.
            if (mostrado.isValid() && mostrado.elapsed() < 20)
                return false;
            mostrado.start();
            bool cancelado = false;
            gCartel.CartelMostrar(cancelado, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                  QStringLiteral("%1 de %2").arg(fila).arg(total));
            return cancelado;
        };
        // Closed before the workbook opens or any message shows, so that
        // nothing waits behind it.
        const auto cierra = [&abierto] {
            if (abierto)
                gCartel.CartelCerrar();
            abierto = false;
        };
        ExportarExcelPorRS(SentenciaExportacion(), true, QString(), QString(), QString(), avance, QString(), cierra);
        cierra();
        exportando_ = false;
    }
}

// A host TOP keeps the first rows of the pages' order: unsorted, the
// export would hold other rows than those listed.
QString QvDbGrid::SentenciaExportacion() const
{
    const ConsultaGrilla &q = paseo_.Consulta();
    if (sqlExportar_.trimmed().isEmpty() || !q.Paginable() || !q.OrdenHost().trimmed().isEmpty())
        return sqlExportar_;
    return sqlExportar_.trimmed() + QStringLiteral(" ORDER BY ") + q.OrdenPagina(orderBy_);
}

namespace {

// Marks the chosen item of a two-item menu; false when it already was.
bool eligeItem(QMenu *menu, int index)
{
    const auto acts = menu->actions();
    if (index < 1 || index > acts.size())
        return false;
    QAction *a = acts[index - 1];
    if (a->text().contains(QStringLiteral("»")))
        return false;
    a->setText(QStringLiteral("» ") + a->text().trimmed());
    if (index != 1 && index != 2)
        return false;
    QAction *otro = acts[index == 1 ? 1 : 0];
    otro->setText(otro->text().replace(QStringLiteral("» "), QStringLiteral("  ")));
    return true;
}

} // namespace

void QvDbGrid::Toolbar1_ButtonMenuClick(int index)
{
    if (eligeItem(MenuBuscar, index))
        find_ = short(index);
}

void QvDbGrid::Toolbar2_ButtonMenuClick(int index)
{
    if (eligeItem(MenuOrden, index))
        order_ = short(index);
}

void QvDbGrid::ImgOrdenAsc_Click()
{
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
    if (KeyCode != 13)
        return;
    BuscarEnGrilla();
    MsFlexGrid->setFocus();
}

namespace {

// A search's term added to the filter of the searches before it.
QString UneFiltro(const QString &previo, const QString &termino)
{
    return previo.trimmed().isEmpty() ? termino : previo + QStringLiteral(" and ") + termino;
}

} // namespace

bool QvDbGrid::PliegaNotas()
{
    bool notadas = false;
    try {
        ado::Recordset notas = gConexion->gCnn.Execute(QStringLiteral("SELECT TOP 1 ID FROM MA_BUSQUEDA_PENDIENTE"));
        notadas = !notas.Eof();
    } catch (const vb::ErrorVB &) {
    }
    if (!notadas || cargando_)
        return true;
    // A fold takes up to 20000 articles (seconds after a large import): the
    // window stays alive with the grid's cancel, as a load does. A cancel
    // rolls the fold back, and the articles stay noted.
    ++cargando_;
    HabilitaPaginado(false);
    const bool mostrado = CmdCancel->isVisible();
    CmdCancel->show();
    CmdCancel->setEnabled(true);
    cancelarCarga_ = false;
    ui::SetMousePointer(ui::pointer::Hourglass);
    try {
        CargaViva viva([this] { return cancelarCarga_ || (CancelacionExterna && CancelacionExterna()); });
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    } catch (const vb::ErrorVB &) {
        // Not folded (a file opened read only, or cancelled): noted articles
        // are still found as noted.
        gConexion->gCnn.Errors().Clear();
    }
    ui::SetMousePointer(ui::pointer::Default);
    if (!mostrado)
        CmdCancel->hide();
    if (--cargando_ == 0)
        HabilitaPaginado(true);
    return !cancelarCarga_;
}

bool QvDbGrid::AcotaBusqueda(QString &filtroLeido, const QString *orderBy, const LectorFilas &lee)
{
    const ConsultaGrilla &q = paseo_.Consulta();
    const long cota = q.CotaTop();
    if (!acotable_ || acotable_->filtro != filtroLeido || acotable_->sql != q.Sql() ||
        Motor().motor() != data::DialectoSql::Motor::Embebido ||
        !q.Paginable() || cota <= 0)
        return false;
    // Rows read ascending on the key alone: the first TOP rows are then
    // those of the lowest IDs, all found below any ID past which as many
    // lie. Their number is the TOP in any order.
    const QList<ClaveOrden> orden = orderBy ? PartirOrden(q.OrdenPagina(*orderBy)) : QList<ClaveOrden>();
    if (orderBy &&
        (orden.size() != 1 || orden.first().descendente || NombreLlano(orden.first().expresion) != NombreLlano(q.Clave())))
        return false;
    const BusquedaAcotable &b = *acotable_;
    const QString sonda = SondaPrefiltro(b.texto, b.campo, b.cabeceras, alias_, q.NombreTabla(), q.Clave(), q.Donde(), 2 * cota);
    if (sonda.isEmpty())
        return false;
    long long halladas = 0, hasta = 0;
    QString claves;
    if (!lee(sonda, [&](const QVariantList &fila) {
            if (fila.size() >= 3) {
                halladas = fila[0].toLongLong();
                hasta = fila[1].toLongLong();
                claves = fila[2].isNull() ? QString() : fila[2].toString();
            }
            return false;
        }))
        return false;
    const auto filtro = [&](long long h, const std::optional<QList<qint64>> &articulos) {
        const QString previo =
            PrefiltroArticulos(b.texto, b.campo, b.cabeceras, alias_, q.NombreTabla(), q.Clave(), q.Donde(), h, articulos);
        return previo.isEmpty() ? QString()
                                : UneFiltro(b.previo, QLatin1Char('(') + previo + QStringLiteral(" AND ") + b.termino +
                                                          QLatin1Char(')'));
    };
    if (halladas < 2LL * cota) {
        // Few matches: the table found them all, and the page reads them by
        // key rather than search the table again (a text of common
        // trigrams, such as a code's digits, costs as much to find once as
        // it found).
        if (halladas > kSondaConClaves || (halladas > 0 && claves.isEmpty()))
            return false;
        QList<qint64> ids;
        for (const QString &k : claves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            ids << k.trimmed().toLongLong(&ok);
            if (!ok)
                return false;
        }
        if (ids.size() != halladas)
            return false;
        const QString exacto = filtro(0, ids);
        if (!exacto.isEmpty())
            filtroLeido = exacto;
        return false; // the whole filter, in another form: nothing to read again
    }
    if (hasta <= 0)
        return false;
    const QString acotado = filtro(hasta, std::nullopt);
    if (acotado.isEmpty())
        return false;
    filtroLeido = acotado;
    return true;
}

void QvDbGrid::BuscarEnGrilla()
{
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
                tipos.push_back(g->ColDataType(c));
            }
            const TerminoBusqueda t = ArmarBusqueda(texto, todos ? QStringLiteral("Todos") : campo, cabeceras,
                                                    columnasFecha_, alias_, literalFecha, gConexion->Dialecto(), tipos);
            if (t.fechaInvalida) {
                ui::MsgBox(QStringLiteral("Debe Ingresar un Formato de Fecha Válido."), vb::vbInformation,
                           QStringLiteral("Aviso al Usuario"));
                return;
            }
            QString termino = t.termino;
            acotable_.reset();
            // The embedded engine reads the rows of a text with 3 characters
            // or more through the trigram tables first (a database made
            // before them has none and is searched as before).
            if (!termino.isEmpty() && gConexion->Dialecto().motor() == data::DialectoSql::Motor::Embebido) {
                const QString previo = PrefiltroArticulos(texto, todos ? QStringLiteral("Todos") : campo, cabeceras, alias_,
                                                          paseo_.Consulta().NombreTabla(), paseo_.Consulta().Clave(), paseo_.Consulta().Donde());
                if (!previo.isEmpty() && data::trigramas::TablasAlDia(gConexion->gCnn)) {
                    // The articles written since the last search go into the
                    // tables first; where they cannot (a file opened read
                    // only) they stay noted, and noted they are still found.
                    if (!PliegaNotas())
                        return; // cancelled: the grid and the search box stay as they were
                    acotable_ = BusquedaAcotable{paseo_.Consulta().Sql(), QString(), filtroBusqueda_, texto,
                                                 todos ? QStringLiteral("Todos") : campo, termino, cabeceras};
                    termino = QLatin1Char('(') + previo + QStringLiteral(" AND ") + termino + QLatin1Char(')');
                }
            }
            if (!termino.isEmpty())
                filtroBusqueda_ = UneFiltro(filtroBusqueda_, termino);
            if (acotable_)
                acotable_->filtro = filtroBusqueda_;
        }
        totalRegistros_ = 0;
        cancelarCarga_ = false;
        CargarPaginas();
    }
    txtBuscar->setText(kPlaceholder);
}

void QvDbGrid::cmdColumnas_Click()
{
    FrmCampos dlg(this);
    dlg.ColumnaClave = primaryKey_.trimmed().isEmpty() ? QStringLiteral("ID") : primaryKey_.trimmed();
    for (const QString &c : listaCampos_)
        if (NombreLlano(c) != NombreLlano(dlg.ColumnaClave))
            dlg.gCampos << c;
    dlg.gOrdinalSel = ordinalSel_;
    dlg.gCamposSel = listaCamposSel_;
    dlg.Form_Load();
    ui::ShowModal(dlg);
    if (dlg.cancelar)
        return;

    // Nothing checked means every column.
    QStringList sel, lista;
    for (const QString &item : PartirLista(dlg.gCamposSel)) {
        QString n = item;
        n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        n = n.trimmed();
        if (n.isEmpty() || NombreLlano(n) == NombreLlano(dlg.ColumnaClave))
            continue;
        const QString b = QLatin1Char('[') + n + QLatin1Char(']');
        lista << b;
        sel << (columnasFecha_.contains(n, Qt::CaseInsensitive)
                    ? QStringLiteral("CONVERT(NVARCHAR,%1,%2) AS %1").arg(b).arg(formatDate_)
                    : b);
    }
    if (!sel.isEmpty()) {
        sel << dlg.ColumnaClave;
        lista << dlg.ColumnaClave;
    }
    camposSel_ = sel.join(QLatin1String(", "));
    listaCamposSel_ = lista.join(QLatin1String(", "));
    ordinalSel_ = dlg.gOrdinalSel;
    CargarCampos();
    if (!cmdColumnas->isHidden())
        GrabaCampos();
    ordenSent_ = 0;
    CargarGrid();
}
