#include "lookup/forms/Lib_FrmCons3.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/MascarasConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/FormularioDiferido.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Configuracion.h"
#include "startup/Programas.h"
#include "startup/TrataError.h"
#include "startup/forms/LecturaConAviso.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

using util::UtilTexto;

namespace {

// The list's own narrowing by the trigram tables holds on the embedded engine only.
bool EnMotorEmbebido(bool udbc)
{
    return (udbc ? *gConexion2 : *gConexion).Dialecto().motor() == data::DialectoSql::Motor::Embebido;
}

// A column no wider than a few screens (in twips).
constexpr double kAnchoMaximoTwips = 100000;
// A width of the widths file; one past money's range (a damaged line) reads
// as the widest, or none when negative. Nothing when it is no number (an
// empty entry, letters): the column keeps the width it was built with.
std::optional<double> AnchoLeido(const QString &texto)
{
    double w = 0;
    try {
        w = util::UtilTexto::TextoAMoneda(texto).toDouble();
    } catch (const vb::ErrorVB &e) {
        if (e.Number() != vb::err::Overflow)
            throw;
        return texto.trimmed().startsWith(QLatin1Char('-')) ? 0.0 : kAnchoMaximoTwips;
    }
    // The reader gives 0 for a text it cannot read; a written zero reads so too.
    static const QRegularExpression cero(QStringLiteral("^[+-]?0*([.,]0*)?$"));
    if (w == 0 && (texto.trimmed().isEmpty() || !cero.match(texto.trimmed()).hasMatch()))
        return std::nullopt;
    return w;
}

QString DataField(const QComboBox *c) { return c->property("DataField").toString(); }

bool EsSi(const QString &v) { return v.compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0; }

} // namespace

Lib_FrmCons3::Lib_FrmCons3()
    : FrmConsComun(QStringLiteral("Lib_FrmCons3"))
{
    DisenoExterior(60, 300, 7260, 5115);

    const ctl::AspectoBoton botones{.fuente = ui::FuenteFormularios(8)};
    CmdNuevo = ctl::Boton(this, "CmdNuevo", QStringLiteral("N&uevo"), ctl::Twips(0, 0, 1095, 375), botones);
    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background-color: rgb(255, 192, 128);"));
    Label1->setFont(ui::FuenteFormularios(8));
    Label1->setGeometry(ctl::Twips(1080, 0, 6135, 375));
    CmdTodos = ctl::Boton(this, "CmdTodos", QStringLiteral("&Marcar"), ctl::Twips(1680, 0, 1455, 375), botones);

    CreaPanel(0, 360, 7200, 4215);
    ListView1 = CreaLista(0, 360, 7335, 3495);
    CreaEtiquetaCampo();
    EscuchaTeclas(NuevaCaja(0))->setGeometry(ctl::Twips(0, 0, 1815, 315));
    CmbSearch[0]->setProperty("DataField", QStringLiteral("IdArticulo"));

    HScroll1 = CreaBarra(0, 4200, 7215, 255);
    CmdNueva = CreaBotonera(
        {.l = 15, .t = 4560, .w = 7080, .h = 375, .alto = 375, .aceptar = 330, .cancelar = 2760, .nueva = 5160});
    MNU_Emergente = CreaMenuEmergente();

    connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
    connect(CmdTodos, &QPushButton::clicked, this, [this] { CmdTodos_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(ListView1, &ctl::ListView::KeyDown, this, [this](short &k, short &s) { ListView1_KeyDown(k, s); });
    connect(ListView1, &ctl::ListView::KeyPress, this, [this](short &a) { ListView1_KeyPress(a); });
    connect(ListView1, &ctl::ListView::DblClick, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &ctl::ListView::ColumnClick, this, [this](int c) { ListView1_ColumnClick(c); });
    ListView1->installEventFilter(this);

    OrdenTabulacion(ListView1, CmdNueva);
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

// ---------------------------------------------------------------- loading

lookup::ResultadoLista Lib_FrmCons3::Mostrar(const lookup::ParametrosLista &p)
{
    StkNivel1 = p.StkNivel1;
    StkNivel2 = p.StkNivel2;
    StkNivel3 = p.StkNivel3;
    StkNivel4 = p.StkNivel4;
    MuestraStock = p.MuestraStock;
    CfgUsaConsultaLIKE = p.CfgUsaConsultaLIKE;
    OrdenarPorLwv = p.OrdenarPorLwv;
    FiltroInicial = p.FiltroInicial;
    CampoBusqueda = p.CampoBusqueda;
    Sql = p.Sql;
    gConnString = p.gConnString;
    CampoDevuelto = p.CampoDevuelto;
    CheckBoxes = p.CheckBoxes;
    UsaCantidades = p.UsaCantidades;
    ValoresDefault = p.ValoresDefault;
    CmpsDevueltos = p.CmpsDevueltos;
    Form_Load();
    if (CheckBoxes)
        for (int i = 1; i <= ListView1->ListItemCount(); ++i)
            ListView1->ListItems(i).setChecked(false);
    lookup::ResultadoLista r = MuestraYLee<lookup::ResultadoLista>();
    r.Cantidades = Cantidades;
    CampoDevuelto.clear();
    Form_Unload();
    return r;
}

lookup::ResultadoLista Lib_FrmCons3::MostrarOpciones(const lookup::ParametrosOpciones &p)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("MenuOpciones"));
    // Loaded with no query: the list stays empty for the service to fill.
    Sql.clear();
    gConnString.clear();
    Form_Load();
    tail.step([&] {
        setWindowTitle(p.Titulo);
        CmdNueva->hide();
        OrdenarPorLwv = true;
        CampoDevuelto = p.Titulo;
        CheckBoxes = p.CheckBoxes;
        ListView1->setCheckBoxes(p.CheckBoxes);
    });
    tail.step([&] {
        const int ancho = ctl::Tw(ListView1->width());
        CmbSearch[0]->resize(ListView1->width(), CmbSearch[0]->height());
        ListView1->ClearColumnHeaders();
        ListView1->AddColumnHeader(p.Titulo, ancho);
    });
    for (qsizetype i = 0; i < p.Textos.size(); ++i) {
        tail.step([&] {
            ctl::ListItem fila = ListView1->AddListItem(p.Textos[i]);
            if (p.CheckBoxes && i < p.Marcados.size() && p.Marcados[i])
                fila.setChecked(true);
        });
    }
    tail.step([&] {
        const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
        const int anchoPantalla = pantalla ? ctl::Tw(pantalla->geometry().width()) : p.Ancho + 1;
        const int ancho = p.Ancho < anchoPantalla ? p.Ancho : anchoPantalla;
        resize(std::max(1, ctl::PxCercano(ancho - kMarcoAncho)), height());
    });
    lookup::ResultadoLista r = MuestraYLee<lookup::ResultadoLista>();
    CampoDevuelto.clear();
    GrabarCfg = false; // an option list has no table to keep widths for
    Form_Unload();
    return r;
}

void Lib_FrmCons3::Form_Load()
{
    // One load at a time: an F5 or a new search that reached the dialog
    // between the load's reads would read into the list being filled.
    if (cargando_)
        return;
    ui::Ocupado ocupado;
    cargando_ = true;
    auto fin = qScopeGuard([this] { cargando_ = false; });
    vb::Tail tail(QStringLiteral("FORM_LOAD"), TrataErrorTail);
    ado::Recordset rs;
    rs_ = &rs;
    [&] {
        tail.step([&] { esArticulos_ = Sql.contains(QStringLiteral("articulos"), Qt::CaseInsensitive); });
        Valores = QVariantList();
        Cantidades = QVariantList();
        tail.step([&] {
            ListView1->ClearListItems();
            QFont f = ListView1->font();
            f.setBold(true);
            f.setPointSize(10);
            ListView1->setFont(f);
        });
        if (Sql.trimmed().isEmpty())
            return;
        Sql += QLatin1Char(' ');
        nombreTabla_ = lookup::NombreTablaDe(Sql);
        if (sqlInicial_.isEmpty()) {
            sqlInicial_ = Sql;
            reconsulta_.Reinicia(sqlInicial_, EnMotorEmbebido(UsarUDBC));
        }
        // A search over a large article table can take a while: the
        // hourglass stays up until the list is read (an error box clears it).
        ui::SetMousePointer(ui::pointer::Hourglass);
        auto reloj = qScopeGuard([] { ui::SetMousePointer(ui::pointer::Default); });
        bool abierta = true;
        if (!tail.step([&] { abierta = AbreLista(rs); }))
            return;
        if (!abierta) {
            // Stopped by the operator: the list stays empty for a narrower search.
            ListView1->setCheckBoxes(CheckBoxes);
            tail.step([&] { CalcularAncho(); });
            return;
        }
        ListView1->setCheckBoxes(CheckBoxes);
        // A statement the database refused has been reported once: the list stays empty.
        if (rs.State() == 0) {
            tail.step([&] { CalcularAncho(); });
            return;
        }
        Encolumnar();
        long desde = 1;
        Leer(desde, 0);
        if (tail.left())
            return;
        reloj.dismiss();
        ui::SetMousePointer(ui::pointer::Default);
        tail.step([&] { AjustaAnchosAlContenido(); });
        if (OrdenarPorLwv)
            ListView1->setSorted(true);
        if (!FiltroInicial.trimmed().isEmpty())
            CmbSearch[0]->setEditText(FiltroInicial);
        tail.step([&] { (UsarUDBC ? *gConexion2 : *gConexion).CierraRecordset(rs); });
        tail.step([&] {
            QString tabla = nombreTabla_;
            if (tabla.compare(QStringLiteral("Stk_ma_articulos"), Qt::CaseInsensitive) == 0)
                nombreTabla_ = tabla = QStringLiteral("VT_MA_ARTICULOS");
            const std::optional<QString> anchos = consultas::LeeAnchos(tabla);
            if (!anchos)
                return;
            QString resto = *anchos;
            for (int i = 1; i <= ListView1->ColumnHeaderCount(); ++i) {
                const qsizetype p = resto.indexOf(QLatin1Char('|'));
                if (p < 0)
                    break; // a short line leaves the remaining columns as built
                // A width that is no number leaves this column and the next
                // as built, as a short line does.
                const std::optional<double> leido = AnchoLeido(resto.left(p));
                if (!leido)
                    break;
                // A damaged width is bounded before it becomes an integer.
                const double w = std::clamp(*leido, 0.0, kAnchoMaximoTwips);
                ListView1->setColumnHeaderWidth(i, int(w));
                resto = resto.mid(p + 1);
            }
        });
        tail.step([&] { CalcularAncho(); });
    }();
    rs_ = nullptr;
}

bool Lib_FrmCons3::AbreLista(ado::Recordset &rs)
{
    DB_Dll &db = UsarUDBC ? *gConexion2 : *gConexion;
    // A search that reads a whole large table (a text of one or two letters
    // has no trigram to narrow it) takes seconds: after a moment the notice
    // shows, and its Cancelar stops the statement; the list stays empty.
    return LeeConAviso(db, Sql, rs, QStringLiteral("Consulta"), QStringLiteral("Buscando..."));
}

void Lib_FrmCons3::Encolumnar()
{
    if (!rs_)
        return;
    ListView1->ClearColumnHeaders();
    const bool articulos = Sql.contains(QStringLiteral("V_MA_ARTICULOS"), Qt::CaseInsensitive) ||
                           Sql.contains(QStringLiteral("STK_MA_ARTICULOS"), Qt::CaseInsensitive);
    const QFontMetrics fm(font());
    const ado::Fields campos = rs_->Fields();
    QWidget *anterior = CmbSearch[0];
    for (long b = 0; b < campos.Count(); ++b) {
        const ado::Field f = campos.Item(b);
        long w = f.DefinedSize();
        if (f.Type() == 6 || f.Type() == 131)
            w = 12;
        if (b >= long(CmbSearch.size()))
            EscuchaTeclas(NuevaCaja(int(b)));
        QComboBox *caja = CmbSearch[size_t(b)];
        if (b > 0) {
            setTabOrder(anterior, caja);
            anterior = caja;
        }
        caja->setProperty("DataField", f.Name());
        caja->setVisible(true);
        if (w >= 60)
            w = 60;
        QString titulo = f.Name();
        if (articulos) {
            for (int n = 1; n <= 8; ++n)
                if (titulo.compare(QStringLiteral("PRECIO%1").arg(n), Qt::CaseInsensitive) == 0)
                    titulo = Cfg(QStringLiteral("NOM_PCLASE%1").arg(n));
        } else if (ValoresDefault.compare(QStringLiteral("@10"), Qt::CaseInsensitive) == 0) {
            w += 10;
        }
        ListView1->AddColumnHeader(titulo, ctl::Tw(fm.horizontalAdvance(QString(int(std::max(w, 1L)), QLatin1Char('X')))));
    }
}

void Lib_FrmCons3::AjustaAnchosAlContenido()
{
    // The field sizes give the widths in the dialog's font, but the list
    // shows its rows bold and larger: a 4-character code ("  10", "KG")
    // and a short field name ("IdRubro") would show as "...".
    const QFontMetrics lista(ListView1->font());
    const QFontMetrics cabecera(ListView1->header()->font());
    const int margen = 2 * ListView1->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
    // The header keeps room for its sort arrow.
    const int flecha = ListView1->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
    const int maximo = lista.horizontalAdvance(QString(60, QLatin1Char('X')));
    // Enough rows to find the widest code; a long list is bounded by its TOP.
    const int filas = std::min(ListView1->topLevelItemCount(), 2000);
    const int glifo = lista.maxWidth();
    for (int i = 1; i <= ListView1->ColumnHeaderCount(); ++i) {
        int w = cabecera.horizontalAdvance(ListView1->ColumnHeaderText(i)) + margen + flecha;
        for (int r = 0; r < filas; ++r) {
            const QString texto = ListView1->topLevelItem(r)->text(i - 1).trimmed();
            // A text that fits even in its widest glyphs needs no measuring.
            if (int(texto.size()) * glifo + margen > w)
                w = std::max(w, lista.horizontalAdvance(texto) + margen);
        }
        w = std::min(w, maximo);
        if (ctl::Tw(w) > ListView1->ColumnHeaderWidth(i))
            ListView1->setColumnHeaderWidth(i, ctl::Tw(w));
    }
}

void Lib_FrmCons3::showEvent(QShowEvent *e)
{
    // Over the form that asked for the lookup, inside the screen.
    QWidget *dueno = QApplication::activeWindow();
    if (!dueno || dueno == this)
        dueno = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *pantalla = dueno && dueno->screen() ? dueno->screen() : QGuiApplication::primaryScreen();
    if (pantalla) {
        const QRect zona = pantalla->availableGeometry();
        QPoint p = dueno && dueno != this ? dueno->frameGeometry().center() - QPoint(width() / 2, height() / 2)
                                          : zona.center() - QPoint(width() / 2, height() / 2);
        p.setX(std::clamp(p.x(), zona.left(), std::max(zona.left(), zona.right() - frameGeometry().width())));
        p.setY(std::clamp(p.y(), zona.top(), std::max(zona.top(), zona.bottom() - frameGeometry().height())));
        move(p);
    }
    QDialog::showEvent(e);
}

void Lib_FrmCons3::Leer(long &, short)
{
    if (!rs_)
        return;
    ado::Recordset &rs = *rs_;
    filasLeidas_ = 0;
    if (rs.Eof())
        return;
    const ado::Fields campos = rs.Fields();
    const bool conStock = campos.IndexOf(QStringLiteral("PUNTOPEDIDO")) >= 0 && campos.IndexOf(QStringLiteral("Stock")) >= 0;
    const int devuelto = campos.IndexOf(CampoDevuelto.trimmed());
    const bool colorea = EsSi(MuestraStock) && esArticulos_ && conStock;
    vb::Tail tail(QStringLiteral("FORM_LOAD"), TrataErrorTail);
    while (!rs.Eof() && !tail.left()) {
        ++filasLeidas_;
        QVariant color;
        // A stock past money's range is reported like any failing step; the
        // row is then listed without its colour.
        if (colorea && !tail.step([&] {
                color = lookup::ColorStock(
                    UtilTexto::TextoAMoneda(UtilTexto::ValorCampo(campos.Item(QStringLiteral("PUNTOPEDIDO"))).toString()).toDouble(),
                    UtilTexto::TextoAMoneda(UtilTexto::ValorCampo(campos.Item(QStringLiteral("Stock"))).toString()).toDouble(),
                    StkNivel1, StkNivel2, StkNivel3, StkNivel4);
            }))
            break;
        ctl::ListItem fila = ListView1->AddListItem(UtilTexto::TextoValor(campos.Item(0L)).trimmed());
        if (CheckBoxes && devuelto >= 0) {
            const QString v = UtilTexto::TextoValor(campos.Item(long(devuelto))).trimmed();
            if (ValoresDefault.contains(v, Qt::CaseInsensitive))
                fila.setChecked(true);
        }
        for (long i = 1; i < campos.Count(); ++i)
            fila.setSubItems(int(i), UtilTexto::TextoValor(campos.Item(i)));
        if (color.isValid()) {
            fila.setBold(true);
            fila.setForeColor(ctl::OLE_COLOR(color.toLongLong()));
        }
        tail.step([&] { rs.MoveNext(); });
    }
}

void Lib_FrmCons3::CalcularAncho()
{
    const double total = ColocaCajas(*ListView1);
    resize(ctl::PxCercano(AjustaAColumnas(*ListView1, HScroll1, total) - kMarcoAncho), height());
}

void Lib_FrmCons3::Form_Resize()
{
    // H and W are the window's outer height and width, as the layout rules
    // measure them; Qt's sizes are the client area's.
    const int H = ctl::Tw(height()) + kMarcoAlto, W = ctl::Tw(width()) + kMarcoAncho;
    const int fh = ctl::Tw(Frame1->height());
    const int panelAlto = H - fh - 480;
    picFields->resize(std::max(1, ctl::PxCercano(W - 120)), std::max(1, ctl::PxCercano(panelAlto)));
    const int scrollTop = ctl::PxCercano(panelAlto - ctl::Tw(HScroll1->height()) - 120);
    HScroll1->setGeometry(HScroll1->x(), scrollTop, ctl::PxCercano(W - 120), HScroll1->height());
    // The list ends where the scroll bar begins, so the bar hides no row.
    const int listaAlto = std::min(ctl::PxCercano(panelAlto - fh - 600), scrollTop - picFields->y() - ListView1->y());
    ListView1->resize(std::max(1, picFields->width() - ctl::PxCercano(20)), std::max(1, listaAlto));
    // The frame spans the client area, so the buttons keep inside the window.
    Frame1->setGeometry(0, ctl::PxCercano(H - fh - 520), width(), Frame1->height());
    CmdAceptar->move(ctl::PxCercano(100), 0);
    CmdCancelar->move((Frame1->width() - CmdCancelar->width()) / 2, 0);
    CmdNueva->move(Frame1->width() - (CmdCancelar->width() + ctl::PxCercano(150)), 0);
    if (CmdNueva->isHidden()) {
        if (CmdAceptar->width() + CmdCancelar->width() + ctl::PxCercano(400) > Frame1->width()) {
            CmdAceptar->resize(CmdAceptar->width() / 2, CmdAceptar->height());
            CmdCancelar->resize(CmdAceptar->width(), CmdCancelar->height());
            CmdCancelar->move(Frame1->width() - (CmdCancelar->width() + ctl::PxCercano(150)), 0);
        } else {
            CmdCancelar->move(CmdNueva->pos());
        }
    }
    Label1->resize(std::max(1, ListView1->width() - CmdNuevo->width()), Label1->height());
}

void Lib_FrmCons3::HScroll1_Change()
{
    picFields->move(-ctl::PxCercano(HScroll1->value()), picFields->y());
}

void Lib_FrmCons3::Form_Unload()
{
    UsarUDBC = false;
    if (GrabarCfg) {
        QString anchos;
        for (int i = 1; i <= ListView1->ColumnHeaderCount(); ++i)
            anchos += QString::number(ListView1->ColumnHeaderWidth(i)) + QLatin1Char('|');
        consultas::GrabaAnchos(nombreTabla_, anchos);
    }
    ListView1->ClearListItems();
}

// -------------------------------------------------------- searching, keys

long Lib_FrmCons3::Busqueda(long Clave, const QString &QueValor)
{
    // A column the list does not have (a box left from a load with more
    // columns) finds nothing; the error would end the program from a
    // typed character.
    if (Clave >= ListView1->ColumnHeaderCount())
        return 0;
    const QString buscado = QueValor.trimmed();
    for (int i = 1; i <= ListView1->ListItemCount(); ++i) {
        const ctl::ListItem fila = ListView1->ListItems(i);
        const QString v = (Clave <= 0 ? fila.Text() : fila.SubItems(int(Clave))).trimmed();
        if (v.left(buscado.size()).compare(buscado, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

short Lib_FrmCons3::IndiceColumna(const QString &Columna)
{
    return short(ListView1->ColumnIndex(Columna));
}

void Lib_FrmCons3::CmbSearch_GotFocus(int Index)
{
    comboActivo_ = Index;
    CmbSearch[size_t(Index)]->setStyleSheet(QStringLiteral("QComboBox { background-color: rgb(0, 255, 255); }"));
}

void Lib_FrmCons3::CmbSearch_LostFocus(int Index)
{
    CmbSearch[size_t(Index)]->setStyleSheet(QString());
}

void Lib_FrmCons3::CmbSearch_Change(int Index)
{
    SeleccionaFila(*ListView1, Busqueda(Index, CmbSearch[size_t(Index)]->currentText().trimmed()));
}

void Lib_FrmCons3::CmbSearch_KeyDown(int Index, short &KeyCode, short)
{
    if (KeyCode == ctl::vbKey::F5) {
        KeyCode = 0;
        Reconsultar(Index);
    } else {
        PasaALaVista(KeyCode, ListView1);
    }
}

void Lib_FrmCons3::Reconsultar(int index)
{
    QComboBox *caja = CmbSearch[size_t(index)];
    QString texto = caja->currentText();
    reconsulta_.Agrega(DataField(caja), texto, CfgUsaConsultaLIKE);
    if (!CfgUsaConsultaLIKE)
        caja->setEditText(texto);
    Sql = reconsulta_.Sentencia();
    caja->setEditText(QString());
    Form_Load();
}

void Lib_FrmCons3::ListView1_KeyDown(short &KeyCode, short Shift)
{
    vb::Tail tail(QStringLiteral("ListView1_KeyDown"), TrataErrorTail);
    if (KeyCode == ctl::vbKey::Space && CheckBoxes)
        return;
    if (KeyCode == ctl::vbKey::Return) {
        KeyCode = 0;
        CmdAceptar_Click();
    } else if (KeyCode == ctl::vbKey::Insert && Shift == 1 && UsaCantidades) {
        tail.step([&] { Cantidad(0); });
    } else if (KeyCode == ctl::vbKey::Insert && Shift == 0 && UsaCantidades) {
        tail.step([&] { Cantidad(1); });
    } else if (KeyCode == ctl::vbKey::Delete && Shift == 0 && UsaCantidades) {
        tail.step([&] { Cantidad(-1); });
    }
}

void Lib_FrmCons3::ListView1_KeyPress(short &KeyAscii)
{
    // The characters the user types go to the search box that last had the focus.
    if (KeyAscii != ctl::vbKey::Back && KeyAscii < 32)
        return;
    if (KeyAscii == ctl::vbKey::Space && CheckBoxes)
        return;
    QComboBox *caja = CmbSearch[size_t(comboActivo_)];
    QString t = caja->currentText();
    if (KeyAscii == ctl::vbKey::Back)
        t.chop(1);
    else
        t += QChar(char16_t(KeyAscii));
    caja->setFocus();
    caja->setEditText(t);
    KeyAscii = 0;
}

void Lib_FrmCons3::Cantidad(int modo)
{
    ctl::ListItem fila = ListView1->SelectedItem();
    const short col = IndiceColumna(QStringLiteral("**Cantidad**"));
    if (fila.IsNothing() || col < 2)
        throw vb::ErrorVB(91, QStringLiteral("No hay fila o columna de cantidad"), QStringLiteral("Lib_FrmCons3"));
    const int q = col - 1;
    if (modo == 0) {
        const QString r = ui::InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."), QStringLiteral("Carga de Datos"),
                                       fila.SubItems(q));
        fila.setSubItems(q, lookup::Cantidad2(lookup::LeeCantidad(r)));
        fila.setChecked(true);
    } else if (modo > 0) {
        fila.setSubItems(q, lookup::Cantidad1(lookup::LeeCantidad(fila.SubItems(q)) + 1));
        fila.setChecked(true);
    } else {
        fila.setSubItems(q, lookup::Cantidad1(lookup::LeeCantidad(fila.SubItems(q)) - 1));
        if (lookup::LeeCantidad(fila.SubItems(q)) <= 0) {
            fila.setChecked(false);
            fila.setSubItems(q, lookup::Cantidad2(0));
        }
    }
}

void Lib_FrmCons3::ListView1_DblClick()
{
    CmdAceptar_Click();
}

void Lib_FrmCons3::ListView1_ColumnClick(int ColumnIndex)
{
    OrdenaPorColumna(*ListView1, ColumnIndex);
}

void Lib_FrmCons3::Form_KeyDown(short &KeyCode, short)
{
    if (KeyCode == ctl::vbKey::F12 && esArticulos_ && !ListView1->SelectedItem().IsNothing()) {
        KeyCode = 0;
        Faltante();
    }
}

void Lib_FrmCons3::Faltante()
{
    const ctl::ListItem fila = ListView1->SelectedItem();
    const QString id = ValorFila(*ListView1, fila, QStringLiteral("idarticulo"), QString());
    const QString desc = ValorFila(*ListView1, fila, QStringLiteral("Descripcion"), QString());
    if (ui::MsgBox(QStringLiteral("Desea informar el articulo ") + id.trimmed() + QLatin1Char(' ') + desc.trimmed() +
                       QStringLiteral("\ncomo un faltante de stock?"),
                   vb::vbYesNo | vb::vbQuestion, QStringLiteral("Atención!")) != vb::vbYes)
        return;
    DB_Dll &db = *gConexion;
    const QString sql = QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(") +
                        db.SQLValue(QVariant(vb::Now())) + QLatin1Char(',') +
                        db.SQLValue(UtilTexto::AlinearDerecha(id, 25)) + QLatin1Char(',') + db.SQLValue(desc.trimmed()) +
                        QLatin1Char(',') + db.SQLValue(db.gUsuario) + QLatin1Char(')');
    db.EjecutaConsultaSQL(sql);
    ado::Errors &errores = db.gCnn.Errors();
    if (errores.Count() > 0) {
        const QString texto = errores.Item(0).Description();
        errores.Clear();
        ui::MsgBox(QStringLiteral("No se pudo informar el faltante: ") + texto, vb::vbCritical,
                   QStringLiteral("Aviso al Operador"));
    }
}

void Lib_FrmCons3::CmdTodos_Click()
{
    for (int i = 1; i <= ListView1->ListItemCount(); ++i) {
        ctl::ListItem f = ListView1->ListItems(i);
        f.setChecked(!f.Checked());
    }
}

void Lib_FrmCons3::CmdAceptar_Click()
{
    Acepta(TrataErrorTail,
           {[&] { LeeEleccion(*ListView1, {.primeraColumnaSinCampo = true, .campoAusenteGuardaPrevio = false}); }});
}

void Lib_FrmCons3::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
}

void Lib_FrmCons3::CmdNueva_Click()
{
    Sql = sqlInicial_;
    reconsulta_.Reinicia(sqlInicial_, EnMotorEmbebido(UsarUDBC));
    Form_Load();
    CmbSearch[0]->setFocus();
}

void Lib_FrmCons3::CmdNuevo_Click()
{
    const lookup::ProgramaAlta p = lookup::ProgramaDeAlta(nombreTabla_);
    // No program configured for the table: there is nothing to start, so the
    // user is told what a program that does not start tells, not that the
    // program's own folder is no file.
    if (p.ejecutable.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("Opcion no Implementada!") + QLatin1Char('\r') +
                       QStringLiteral("Comuniquese con su proveedor de sistemas"),
                   vb::vbOKOnly | vb::vbCritical, QStringLiteral("Atención"));
        return;
    }
    // The additional parameter loses everything up to its first blank.
    QString parametro = QStringLiteral("x ") + p.parametro;
    long resultado = 0;
    auto tail = vb::Tail::Skipping(QStringLiteral("CmdNuevo_Click"));
    tail.step([&] { MenuExes(QStringLiteral("SHELL:") + p.ejecutable, parametro, resultado); });
}

bool Lib_FrmCons3::eventFilter(QObject *o, QEvent *e)
{
    QObject *dueno = o;
    if (auto *le = qobject_cast<QLineEdit *>(o); le && le->parentWidget())
        dueno = le->parentWidget();
    auto *caja = qobject_cast<QComboBox *>(dueno);
    const int index = caja ? caja->property("Index").toInt() : -1;
    if (e->type() == QEvent::KeyPress) {
        // The form's keys first, then the search box's; Escape goes on to
        // the dialog, which cancels. The keyboard's keys arrive at the combo
        // box, which holds the focus for its edit line and hands them on to
        // it past this filter: they are the box's keys wherever they arrive.
        ctl::PuenteTeclas puente;
        puente.formulario = [&](short &codigo, short shift) { Form_KeyDown(codigo, shift); };
        puente.cajaKeyDown = [&](short &codigo, short shift) { CmbSearch_KeyDown(index, codigo, shift); };
        puente.escapeDelFormulario = false;
        if (ctl::PasaTecla(*static_cast<QKeyEvent *>(e), caja ? caja->lineEdit() : nullptr, puente))
            return true;
    } else if (caja && e->type() == QEvent::FocusIn) {
        // The box itself holds the focus when it gets it from outside (its
        // edit line only sees the event forwarded, past this filter).
        CmbSearch_GotFocus(index);
    } else if (caja && e->type() == QEvent::FocusOut) {
        CmbSearch_LostFocus(index);
    }
    return QDialog::eventFilter(o, e);
}

namespace lookup {

void InstalaDialogosConsulta()
{
    EstableceDialogoLista([] { return std::make_unique<Lib_FrmCons3>(); });
    EstableceDialogoOpciones([] { return std::make_unique<Lib_FrmCons3>(); });
}

} // namespace lookup
