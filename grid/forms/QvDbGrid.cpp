// The grid control's shape: child controls, properties and their storage in
// the host form, layout, event relays and keyboard navigation.
// The control is one class over the QvDbGrid*.cpp files, which call each
// other's members as one class does. The loader (grid/CargaGrilla) below
// includes none of them: it asks through VistaCarga (QvDbGridVista.cpp).
#include "grid/forms/QvDbGrid.h"
#include "startup/forms/CargaViva.h"

#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/qt/FuenteFormularios.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPixmap>

#include <functional>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

const QString QvDbGrid::kPlaceholder = QStringLiteral("Ingrese el texto a buscar...");

namespace {

QString textoMenu(const QString &t)
{
    QString s = t;
    return s.remove(QStringLiteral("» ")).trimmed();
}

const ctl::OLE_COLOR kCian = 0x00FFFF00;
const ctl::OLE_COLOR kBlanco = 0x00FFFFFF;

// The control was laid out for "MS Sans Serif" 8.25: drawn in the forms' font.
QFont FuenteControl()
{
    return ui::FuenteFormularios();
}

// Small pictures drawn here, so that they show whatever fonts and icon
// themes the machine has.
QIcon Dibujo(int lado, const std::function<void(QPainter &, qreal)> &pinta)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    pinta(p, qreal(lado));
    p.end();
    return QIcon(pm);
}

QIcon Lupa(int lado)
{
    return Dibujo(lado, [](QPainter &p, qreal l) {
        p.setPen(QPen(QColor(60, 60, 60), l / 9));
        p.setBrush(QColor(200, 225, 255));
        p.drawEllipse(QRectF(l * 0.1, l * 0.1, l * 0.5, l * 0.5));
        p.setPen(QPen(QColor(90, 60, 30), l / 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(l * 0.55, l * 0.55), QPointF(l * 0.88, l * 0.88));
    });
}

QIcon Triangulo(int lado, bool arriba)
{
    return Dibujo(lado, [arriba](QPainter &p, qreal l) {
        QPainterPath t;
        const qreal a = l * 0.15, b = l * 0.85, m = l / 2;
        if (arriba) {
            t.moveTo(a, b);
            t.lineTo(b, b);
            t.lineTo(m, a);
        } else {
            t.moveTo(a, a);
            t.lineTo(b, a);
            t.lineTo(m, b);
        }
        t.closeSubpath();
        p.fillPath(t, QColor(30, 70, 160));
    });
}

QIcon Punto(int lado)
{
    return Dibujo(lado, [](QPainter &p, qreal l) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 70, 160));
        p.drawEllipse(QRectF(l * 0.25, l * 0.25, l * 0.5, l * 0.5));
    });
}

QIcon AjustaColumnas(int lado)
{
    return Dibujo(lado, [](QPainter &p, qreal l) {
        p.setPen(QPen(QColor(60, 60, 60), l / 10));
        p.drawLine(QPointF(l * 0.1, l * 0.15), QPointF(l * 0.1, l * 0.85));
        p.drawLine(QPointF(l * 0.9, l * 0.15), QPointF(l * 0.9, l * 0.85));
        p.setPen(QPen(QColor(30, 70, 160), l / 10));
        p.drawLine(QPointF(l * 0.25, l / 2), QPointF(l * 0.75, l / 2));
        QPainterPath f;
        f.moveTo(l * 0.22, l / 2);
        f.lineTo(l * 0.4, l * 0.32);
        f.lineTo(l * 0.4, l * 0.68);
        f.closeSubpath();
        f.moveTo(l * 0.78, l / 2);
        f.lineTo(l * 0.6, l * 0.32);
        f.lineTo(l * 0.6, l * 0.68);
        f.closeSubpath();
        p.fillPath(f, QColor(30, 70, 160));
    });
}

QIcon Planilla(int lado)
{
    return Dibujo(lado, [](QPainter &p, qreal l) {
        const QRectF hoja(l * 0.08, l * 0.08, l * 0.84, l * 0.84);
        p.setPen(QPen(QColor(20, 110, 50), l / 12));
        p.setBrush(QColor(33, 140, 70));
        p.drawRoundedRect(hoja, l / 10, l / 10);
        p.setPen(QPen(Qt::white, l / 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(l * 0.32, l * 0.3), QPointF(l * 0.68, l * 0.7));
        p.drawLine(QPointF(l * 0.68, l * 0.3), QPointF(l * 0.32, l * 0.7));
    });
}

QIcon Ordenar(int lado)
{
    return Dibujo(lado, [](QPainter &p, qreal l) {
        p.setPen(QPen(QColor(60, 60, 60), l / 9, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 3; ++i) {
            const qreal y = l * (0.25 + 0.25 * i);
            p.drawLine(QPointF(l * 0.1, y), QPointF(l * (0.4 + 0.2 * i), y));
        }
    });
}

// The page caption comes with runs of blanks from the paging code; it is
// drawn with single blanks, on one line when it fits and on two otherwise,
// inside the white box of the command bar.
class EtiquetaPaginas : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment()) | Qt::TextWordWrap, text().simplified());
    }
};

} // namespace

QvDbGrid::QvDbGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QvDbGrid"));
    setFont(FuenteControl());
    construye();
    conecta();
    // Construction: page 1, no column set, the page-size text empty, the
    // control disabled until a load.
    carga_.FijaPaginaActual(1);
    carga_.Propiedades().camposSel.clear();
    CboRegistros->setEditText(QString());
    setEnabled(false);
    resize(ctl::Px(9030), ctl::Px(6000));
}

// Closing the window from QWidget's destructor moves the focus out of the
// grid after this object's own members are gone; its children's signals must
// not reach the handlers then.
QvDbGrid::~QvDbGrid()
{
    const QList<QObject *> hijos = findChildren<QObject *>();
    for (QObject *h : hijos)
        disconnect(h, nullptr, this, nullptr);
}

void QvDbGrid::construye()
{
    MsFlexGrid = new ctl::FlexGrid(this);
    MsFlexGrid->setObjectName(QStringLiteral("MSFlexGrid1"));
    ctl::Coloca(MsFlexGrid, 0, 720, 9015, 4095);

    TxtEdit = new QLineEdit(this);
    TxtEdit->setObjectName(QStringLiteral("txtEdit1"));
    TxtEdit->setFrame(false);
    ctl::Coloca(TxtEdit, 2190, 1215, 885, 285);
    TxtEdit->hide();
    TxtEdit->installEventFilter(this);

    FrmFiltros = new QFrame(this);
    FrmFiltros->setObjectName(QStringLiteral("FrmFiltros"));
    // The frame's top edge is the control's: its children keep their
    // designed places on the control (60 twips higher inside the frame).
    ctl::Coloca(FrmFiltros, 45, 0, 8925, 600);
    Label1 = new QLabel(QStringLiteral("Registros:"), FrmFiltros);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: #404040; background: transparent;"));
    // The designed 1230 twips would run under the page-size box.
    ctl::Coloca(Label1, 0, 165, 885, 225);
    CboRegistros = new QComboBox(FrmFiltros);
    CboRegistros->setObjectName(QStringLiteral("CboRegistros"));
    CboRegistros->setEditable(true);
    CboRegistros->setInsertPolicy(QComboBox::NoInsert);
    CboRegistros->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                            QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"),
                            QStringLiteral("45"), QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"),
                            QStringLiteral("1000"), QStringLiteral("2000")});
    ctl::Coloca(CboRegistros, 885, 105, 735, 315);
    // An editable combo box holds the focus and hands its keys to its edit
    // line without passing that line's filters: the keys are looked at on
    // the box, and leaving it takes what was typed.
    CboRegistros->installEventFilter(this);
    CboRegistros->lineEdit()->installEventFilter(this);
    // No completion from the list: "3" typed is 3, not the 30 it offers.
    CboRegistros->lineEdit()->setCompleter(nullptr);
    // The key check sees single typed characters only: a paste, a drop, an
    // input method's text or several queued keys in one event would put
    // letters in the page size. Only digits are taken, by any road.
    CboRegistros->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), CboRegistros->lineEdit()));
    {
        // The box gets the room its longest size needs beside its arrow; the
        // magnifier gives up what that takes.
        QStyleOptionComboBox o;
        o.initFrom(CboRegistros);
        o.editable = true;
        o.rect = CboRegistros->rect();
        const QRect campo = CboRegistros->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField,
                                                                  CboRegistros);
        const int texto = CboRegistros->fontMetrics().horizontalAdvance(QStringLiteral("2000")) + 6;
        if (campo.width() < texto)
            CboRegistros->resize(CboRegistros->width() + texto - campo.width(), CboRegistros->height());
    }
    Image1 = new QLabel(FrmFiltros);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    txtBuscar = new QLineEdit(FrmFiltros);
    txtBuscar->setObjectName(QStringLiteral("txtBuscar"));
    ctl::Coloca(txtBuscar, 2280, 60, 2505, 400);
    {
        const int izq = qMax(ctl::Px(1680), CboRegistros->geometry().right() + 3);
        Image1->setGeometry(izq, ctl::Px(60), qMax(0, txtBuscar->x() - 2 - izq), ctl::Px(375));
        const int lado = qMin(Image1->width(), Image1->height()) - 4;
        if (lado > 4)
            Image1->setPixmap(Lupa(lado).pixmap(lado, lado));
    }
    txtBuscar->installEventFilter(this);
    CboFiltroCampo = new QComboBox(FrmFiltros);
    CboFiltroCampo->setObjectName(QStringLiteral("CboFiltroCampo"));
    CboFiltroCampo->setStyleSheet(QStringLiteral("QComboBox { background: #FFE0C0; }"));
    ctl::Coloca(CboFiltroCampo, 5085, 105, 1530, 315);

    Toolbar1 = new QFrame(FrmFiltros);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    ctl::Coloca(Toolbar1, 7200, 90, 1605, 330);
    // Picture buttons: the texts are their tool tips, as on the designed
    // bar, where four captions would not fit in 1605 twips.
    auto boton = [&](QWidget *padre, const char *clave, const QString &texto, const QIcon &icono, int left, int ancho) {
        auto *b = new QToolButton(padre);
        b->setObjectName(QString::fromLatin1(clave));
        b->setToolTip(texto);
        b->setText(texto);
        b->setIcon(icono);
        b->setIconSize(QSize(14, 14));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setProperty("Key", QString::fromLatin1(clave));
        ctl::Coloca(b, left, 0, ancho, 330);
        return b;
    };
    BtnBuscar = boton(Toolbar1, "BUSCAR", QStringLiteral("Buscar"), Lupa(14), 0, 525);
    MenuBuscar = new QMenu(BtnBuscar);
    MenuBuscar->addAction(QStringLiteral("  Buscar en Página Actual"))->setData(QStringLiteral("ActualPage"));
    MenuBuscar->addAction(QStringLiteral("  Buscar en todas las Páginas"))->setData(QStringLiteral("AllPage"));
    BtnBuscar->setMenu(MenuBuscar);
    BtnBuscar->setPopupMode(QToolButton::MenuButtonPopup);
    BtnActualizar = boton(Toolbar1, "ACTUALIZAR", QStringLiteral("Actualizar"),
                          style()->standardIcon(QStyle::SP_BrowserReload), 555, 345);
    BtnAjustaCol = boton(Toolbar1, "AJUSTACOL", QStringLiteral("Ajustar Columnas"), AjustaColumnas(14), 915, 345);
    BtnExcel = boton(Toolbar1, "Excel", QStringLiteral("Exportar a Excel"), Planilla(14), 1260, 345);

    FrmComandos = new QFrame(this);
    FrmComandos->setObjectName(QStringLiteral("FrmComandos"));
    ctl::Coloca(FrmComandos, 60, 4770, 8865, 600);
    auto pagina = [&](const char *nombre, const QString &texto, const QString &tip, int left) {
        auto *b = new QPushButton(texto, FrmComandos);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setToolTip(tip);
        ctl::Coloca(b, left, 75, 525, 510);
        return b;
    };
    cmdPrimero = pagina("cmdPrimero", QStringLiteral("|<"), QStringLiteral("Primer Página"), 0);
    cmdAnterior = pagina("cmdAnterior", QStringLiteral("<"), QStringLiteral("Página Anterior"), 510);
    cmdSiguiente = pagina("cmdSiguiente", QStringLiteral(">"), QStringLiteral("Página Siguiente"), 2790);
    cmdUltimo = pagina("cmdUltimo", QStringLiteral(">|"), QStringLiteral("Última Página"), 3300);
    Shape1 = new QFrame(FrmComandos);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(QStringLiteral("QFrame { background: white; border: 2px solid black; }"));
    ctl::Coloca(Shape1, 1065, 105, 1725, 465);
    lblPaginas = new EtiquetaPaginas(FrmComandos);
    lblPaginas->setObjectName(QStringLiteral("lblPaginas"));
    lblPaginas->setFont(bold);
    lblPaginas->setAlignment(Qt::AlignCenter);
    lblPaginas->setStyleSheet(QStringLiteral("background: transparent;"));
    // Two lines of the caption fit inside the white box.
    ctl::Coloca(lblPaginas, 1080, 120, 1650, 420);
    lblPagSelect = new QLabel(QStringLiteral("Página:"), FrmComandos);
    lblPagSelect->setObjectName(QStringLiteral("lblPagSelect"));
    ctl::Coloca(lblPagSelect, 3900, 240, 570, 285);
    cboPagSelect = new QComboBox(FrmComandos);
    cboPagSelect->setObjectName(QStringLiteral("cboPagSelect"));
    ctl::Coloca(cboPagSelect, 4500, 180, 1080, 315);
    Toolbar2 = new QToolButton(FrmComandos);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setProperty("Key", QStringLiteral("Orden"));
    Toolbar2->setToolTip(QStringLiteral("Opciones de Ordenamiento"));
    MenuOrden = new QMenu(Toolbar2);
    MenuOrden->addAction(QStringLiteral("  Ordemaniento Individual"))->setData(QStringLiteral("ActualPage"));
    MenuOrden->addAction(QStringLiteral("  Ordenamiento Múltiple"))->setData(QStringLiteral("AllPage"));
    Toolbar2->setMenu(MenuOrden);
    Toolbar2->setPopupMode(QToolButton::InstantPopup);
    Toolbar2->setIcon(Ordenar(14));
    Toolbar2->setIconSize(QSize(14, 14));
    Toolbar2->setAutoRaise(true);
    // A one-button bar: as high as the page buttons' row allows, not the
    // designed 660 twips that would hang out of the frame.
    ctl::Coloca(Toolbar2, 5655, 135, 555, 360);
    auto imagen = [&](const char *nombre, const QIcon &icono, const QString &tip, int left, int top) {
        auto *b = new QToolButton(FrmComandos);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setIcon(icono);
        b->setIconSize(QSize(ctl::Px(180) - 2, ctl::Px(180) - 2));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
        ctl::Coloca(b, left, top, 180, 180);
        return b;
    };
    ImgOrdenAsc = imagen("ImgOrdenAsc", Triangulo(ctl::Px(180), true), QStringLiteral("Orden Ascendente"), 6285, 150);
    ImgOrdenDesc = imagen("ImgOrdenDesc", Triangulo(ctl::Px(180), false), QStringLiteral("Orden Descendente"), 6285, 330);
    ImgOrdenN = imagen("ImgOrdenN", Punto(ctl::Px(180)), QStringLiteral("Orden Natural"), 6525, 240);
    cmdColumnas = new QPushButton(QStringLiteral("Columnas"), FrmComandos);
    cmdColumnas->setObjectName(QStringLiteral("cmdColumnas"));
    ctl::Coloca(cmdColumnas, 6795, 150, 1260, 390);
    cmdColumnas->hide();

    StatusBar1 = new ctl::StatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The panel springs from the left edge, where the progress bar does not
    // cover its text; the bar takes a panel's stretch only when its panels
    // are laid out again, which adding and dropping a panel does.
    StatusBar1->AddPanel().setAutoSize(ctl::Panel::sbrSpring);
    StatusBar1->RemovePanel(StatusBar1->AddPanel().Index());
    Pbar = new ctl::ProgressBar(this);
    Pbar->setObjectName(QStringLiteral("Pbar"));
    Pbar->setTextVisible(false);
    ctl::Coloca(Pbar, 6840, 5415, 1320, 165);
    CmdCancel = new QPushButton(QStringLiteral("Cancelar carga..."), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    ctl::Coloca(CmdCancel, 5385, 5370, 1395, 225);
    CmdCancel->hide();
    MarcaCancelaCarga(CmdCancel);
    MarcaMenu(MenuBuscar, find_);
    MarcaMenu(MenuOrden, order_);
}

void QvDbGrid::conecta()
{
    ctl::FlexGrid *g = MsFlexGrid;
    connect(g, &ctl::FlexGrid::Click, this, &QvDbGrid::MSFlexGrid1_Click);
    connect(g, &ctl::FlexGrid::DblClick, this, [this] { emit MsFlexGridDblClick(); });
    connect(g, &ctl::FlexGrid::GotFocus, this, [this] { emit MsFlexGridGotFocus(); });
    connect(g, &ctl::FlexGrid::LostFocus, this, [this] { emit MsFlexGridLostFocus(); });
    connect(g, &ctl::FlexGrid::EnterCell, this, &QvDbGrid::MSFlexGrid1_EnterCell);
    connect(g, &ctl::FlexGrid::KeyDown, this, &QvDbGrid::MSFlexGrid1_KeyDown);
    connect(g, &ctl::FlexGrid::KeyPress, this, [this](short &k) { emit MSFlexGridKeyPress(k); });
    connect(g, &ctl::FlexGrid::LeaveCell, this, &QvDbGrid::MSFlexGrid1_LeaveCell);
    connect(g, &ctl::FlexGrid::MouseDown, this, [this](short b, short s, float x, float y) { emit MSFlexGridMouseDown(b, s, x, y); });
    connect(g, &ctl::FlexGrid::RowColChange, this, [this] { emit MSFlexGridRowColChange(); });
    connect(g, &ctl::FlexGrid::KeyUp, this, [this](short &k, short &s) { emit MSFlexGridKeyUp(k, s); });
    connect(TxtEdit, &QLineEdit::textChanged, this, [this] { emit txtEditChange(); });

    connect(cmdPrimero, &QPushButton::clicked, this, &QvDbGrid::cmdPrimero_Click);
    connect(cmdAnterior, &QPushButton::clicked, this, &QvDbGrid::cmdAnterior_Click);
    connect(cmdSiguiente, &QPushButton::clicked, this, &QvDbGrid::cmdSiguiente_Click);
    connect(cmdUltimo, &QPushButton::clicked, this, &QvDbGrid::cmdUltimo_Click);
    connect(cboPagSelect, &QComboBox::activated, this, &QvDbGrid::cboPagSelect_Click);
    connect(CboRegistros, &QComboBox::activated, this, &QvDbGrid::CboRegistros_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QvDbGrid::CmdCancel_Click);
    connect(cmdColumnas, &QPushButton::clicked, this, &QvDbGrid::cmdColumnas_Click);
    for (QToolButton *b : {BtnBuscar, BtnActualizar, BtnAjustaCol, BtnExcel})
        connect(b, &QToolButton::clicked, this, [this, b] { Toolbar1_ButtonClick(b->property("Key").toString()); });
    connect(MenuBuscar, &QMenu::triggered, this, [this](QAction *a) { Toolbar1_ButtonMenuClick(int(MenuBuscar->actions().indexOf(a)) + 1); });
    connect(MenuOrden, &QMenu::triggered, this, [this](QAction *a) { Toolbar2_ButtonMenuClick(int(MenuOrden->actions().indexOf(a)) + 1); });
    connect(ImgOrdenAsc, &QToolButton::clicked, this, &QvDbGrid::ImgOrdenAsc_Click);
    connect(ImgOrdenDesc, &QToolButton::clicked, this, &QvDbGrid::ImgOrdenDesc_Click);
    connect(ImgOrdenN, &QToolButton::clicked, this, &QvDbGrid::ImgOrdenN_Click);
    connect(txtBuscar, &QLineEdit::textChanged, this, [this](const QString &t) {
        const bool aviso = t.isEmpty() || t.compare(kPlaceholder, Qt::CaseInsensitive) == 0;
        txtBuscar->setStyleSheet(aviso ? QStringLiteral("color: gray;") : QString());
    });
}

// ---- properties

void QvDbGrid::setConString(const QString &v)
{
    carga_.AbreConexion(v);
    emit PropertyChanged(QStringLiteral("ConString"));
}

void QvDbGrid::setSql(const QString &v)
{
    carga_.Propiedades().sql = v + QLatin1Char(' ');
    emit PropertyChanged(QStringLiteral("SQL"));
}

void QvDbGrid::setPrimaryKey(const QString &v)
{
    carga_.Propiedades().primaryKey = v;
    emit PropertyChanged(QStringLiteral("PrimaryKey"));
}

void QvDbGrid::setFind(short v)
{
    find_ = v;
    MarcaMenu(MenuBuscar, v);
    emit PropertyChanged(QStringLiteral("Find"));
}

void QvDbGrid::setOrder(short v)
{
    order_ = v;
    MarcaMenu(MenuOrden, v);
    emit PropertyChanged(QStringLiteral("Order"));
}

void QvDbGrid::setAlignCommandBar(long v)
{
    alignCommandBar_ = v;
    emit PropertyChanged(QStringLiteral("AlignCommandBar"));
}

void QvDbGrid::setAlignFilterBar(long v)
{
    alignFilterBar_ = v;
    emit PropertyChanged(QStringLiteral("AlignFilterBar"));
}

void QvDbGrid::setPageSize(long v)
{
    carga_.Propiedades().pageSize = v;
    emit PropertyChanged(QStringLiteral("PageSize"));
}

void QvDbGrid::setAnchoColFijo(bool v)
{
    anchoColFijo_ = v;
    emit PropertyChanged(QStringLiteral("AnchoColFijo"));
}

void QvDbGrid::setCamposSel(const QString &v)
{
    carga_.Propiedades().camposSel = v;
    emit PropertyChanged(QStringLiteral("CamposSel"));
}

void QvDbGrid::setCampos(const QString &v)
{
    carga_.Propiedades().campos = PartirLista(v);
    emit PropertyChanged(QStringLiteral("Campos"));
}

void QvDbGrid::setOrdinalSel(const QString &v)
{
    ordinalSel_ = v;
    emit PropertyChanged(QStringLiteral("OrdinalSel"));
}

void QvDbGrid::setColumnas(bool v)
{
    carga_.Propiedades().columnas = v;
    emit PropertyChanged(QStringLiteral("Columnas"));
}

void QvDbGrid::setOcultarOrdenar(bool v)
{
    carga_.Propiedades().ocultarOrdenar = v;
    emit PropertyChanged(QStringLiteral("OcultarOrdenar"));
}

void QvDbGrid::setOrderBy(const QString &v)
{
    carga_.Propiedades().orderBy = v;
    emit PropertyChanged(QStringLiteral("OrderBy"));
}

void QvDbGrid::setOrdenSent(short v)
{
    ordenSent_ = v;
    emit PropertyChanged(QStringLiteral("OrdenSent"));
}

void QvDbGrid::setFormatDate(short v)
{
    carga_.Propiedades().formatDate = v;
    emit PropertyChanged(QStringLiteral("FormatDate"));
}

void QvDbGrid::MarcaMenu(QMenu *menu, int valor)
{
    const auto acts = menu->actions();
    if (acts.size() < 2)
        return;
    const int elegido = valor == 1 ? 0 : 1;
    acts[elegido]->setText(QStringLiteral("» ") + textoMenu(acts[elegido]->text()));
    acts[1 - elegido]->setText(QStringLiteral("  ") + textoMenu(acts[1 - elegido]->text()));
}

// ---- stored properties

void QvDbGrid::InitProperties()
{
    PropiedadesCarga &p = carga_.Propiedades();
    p.sql.clear();
    p.primaryKey = QStringLiteral("ID");
    find_ = 2;
    order_ = 1;
    alignCommandBar_ = 2;
    alignFilterBar_ = 1;
    p.pageSize = 4000;
    p.formatDate = 103;
}

void QvDbGrid::ReadProperties(const QVariantMap &bag)
{
    auto leer = [&](const char *clave, const QVariant &faltante) {
        const QString k = QString::fromLatin1(clave);
        for (auto it = bag.begin(); it != bag.end(); ++it)
            if (it.key().compare(k, Qt::CaseInsensitive) == 0)
                return it.value();
        return faltante;
    };
    PropiedadesCarga &p = carga_.Propiedades();
    p.sql = leer("SQL", QString()).toString();
    p.primaryKey = leer("PrimaryKey", QStringLiteral("ID")).toString();
    setFind(short(leer("Find", 2).toInt()));
    setOrder(short(leer("Order", 1).toInt()));
    alignCommandBar_ = leer("AlignCommandBar", 2).toInt();
    alignFilterBar_ = leer("AlignFilterBar", 1).toInt();
    p.pageSize = leer("PageSize", 5).toInt();
    anchoColFijo_ = leer("AnchoColFijo", true).toBool();
    p.camposSel = leer("CamposSel", QString()).toString();
    p.campos = PartirLista(leer("Campos", QString()).toString());
    ordinalSel_ = leer("OrdinalSel", QString()).toString();
    setColumnas(leer("Columnas", false).toBool());
    p.ocultarOrdenar = leer("OcultarOrdenar", false).toBool();
    setOrderBy(leer("OrderBy", QString()).toString());
    setOrdenSent(short(leer("OrdenSent", 0).toInt()));
    setFormatDate(short(leer("FormatDate", 103).toInt()));
}

QVariantMap QvDbGrid::WriteProperties() const
{
    QVariantMap b;
    const PropiedadesCarga &p = carga_.Propiedades();
    b.insert(QStringLiteral("SQL"), p.sql);
    b.insert(QStringLiteral("PrimaryKey"), p.primaryKey);
    if (find_ != 2)
        b.insert(QStringLiteral("Find"), find_);
    if (order_ != 1)
        b.insert(QStringLiteral("Order"), order_);
    if (alignCommandBar_ != 2)
        b.insert(QStringLiteral("AlignCommandBar"), qlonglong(alignCommandBar_));
    if (alignFilterBar_ != 1)
        b.insert(QStringLiteral("AlignFilterBar"), qlonglong(alignFilterBar_));
    b.insert(QStringLiteral("PageSize"), qlonglong(p.pageSize));
    b.insert(QStringLiteral("AnchoColFijo"), anchoColFijo_);
    b.insert(QStringLiteral("CamposSel"), p.camposSel);
    b.insert(QStringLiteral("Campos"), Campos());
    b.insert(QStringLiteral("OrdinalSel"), ordinalSel_);
    b.insert(QStringLiteral("Columnas"), p.columnas);
    b.insert(QStringLiteral("OcultarOrdenar"), p.ocultarOrdenar);
    b.insert(QStringLiteral("OrderBy"), p.orderBy);
    b.insert(QStringLiteral("OrdenSent"), ordenSent_);
    b.insert(QStringLiteral("FormatDate"), p.formatDate);
    return b;
}

void QvDbGrid::inicializa()
{
    MsFlexGrid->Clear();
    setEnabled(false);
    TxtEdit->clear();
    TxtEdit->hide();
    ordenSent_ = 3;
}

// ---- layout

void QvDbGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void QvDbGrid::Layout()
{
    const int w = ctl::Tw(width());
    const int h = ctl::Tw(height());
    const int s = ctl::Tw(StatusBar1->sizeHint().height());
    StatusBar1->setGeometry(0, height() - ctl::Px(s), width(), ctl::Px(s));
    const int altoGrilla = qMax(0, h - 1000 - s);
    const int anchoGrilla = qMax(0, w - 100);
    auto tamGrilla = [&] { MsFlexGrid->resize(ctl::Px(anchoGrilla), ctl::Px(altoGrilla)); };
    switch (alignCommandBar_) {
    case 1:
        tamGrilla();
        FrmComandos->setGeometry(FrmComandos->x(), 0, MsFlexGrid->width(), FrmComandos->height());
        MsFlexGrid->move(MsFlexGrid->x(), FrmComandos->height());
        break;
    case 0: case 2: case 3: case 4:
        tamGrilla();
        FrmComandos->setGeometry(FrmComandos->x(), ctl::Px(altoGrilla + 400), MsFlexGrid->width(), FrmComandos->height());
        break;
    default:
        break;
    }
    switch (alignFilterBar_) {
    case 2:
        tamGrilla();
        FrmFiltros->setGeometry(FrmFiltros->x(), ctl::Px(altoGrilla + 600), MsFlexGrid->width(), FrmFiltros->height());
        break;
    case 0: case 1: case 3: case 4:
        tamGrilla();
        FrmFiltros->resize(MsFlexGrid->width(), FrmFiltros->height());
        break;
    default:
        break;
    }
    // The bars' places above leave the grid running 320 twips under a bar
    // below it, which hid its horizontal scroll bar: the grid stops at the
    // first bar under its top.
    int fondo = MsFlexGrid->geometry().bottom() + 1;
    for (const QFrame *barra : {FrmComandos, FrmFiltros})
        if (barra->y() > MsFlexGrid->y() && barra->y() < fondo)
            fondo = barra->y();
    if (fondo - MsFlexGrid->y() < MsFlexGrid->height())
        MsFlexGrid->resize(MsFlexGrid->width(), qMax(0, fondo - MsFlexGrid->y()));
    Pbar->move(width() - Pbar->width() - ctl::Px(100), StatusBar1->y() + ctl::Px(60));
    CmdCancel->move(Pbar->x() - (Pbar->width() + ctl::Px(100)), Pbar->y());
}

// ---- event relays and keyboard navigation

void QvDbGrid::MSFlexGrid1_Click()
{
    if (pPintaFilaSel) {
        MsFlexGrid->setCellBackColor(kCian);
        MsFlexGrid->setCellFontBold(true);
    }
    emit MsFlexGridClick();
}

void QvDbGrid::MSFlexGrid1_EnterCell()
{
    if (pPintaFilaSel) {
        MsFlexGrid->setCellBackColor(kCian);
        MsFlexGrid->setCellFontBold(true);
    }
    emit MsFlexGridEnterCell();
}

void QvDbGrid::MSFlexGrid1_LeaveCell()
{
    if (pPintaFilaSel) {
        MsFlexGrid->setCellBackColor(kBlanco);
        MsFlexGrid->setCellFontBold(false);
    }
    emit MSFlexGridLeaveCell();
}

void QvDbGrid::MSFlexGrid1_KeyDown(short &KeyCode, short &Shift)
{
    emit MSFlexGridKeyDown(KeyCode, Shift);
    ctl::FlexGrid *g = MsFlexGrid;
    switch (KeyCode) {
    case ctl::vbKey::PageDown:
        cmdSiguiente_Click();
        break;
    case ctl::vbKey::PageUp:
        cmdAnterior_Click();
        break;
    case ctl::vbKey::Down:
        pulsacionesArriba_ = 0;
        if (g->Row() == g->Rows() - 1) {
            if (pulsacionesAbajo_ == 1) {
                pulsacionesAbajo_ = 0;
                cmdSiguiente_Click();
            } else {
                ++pulsacionesAbajo_;
            }
        }
        break;
    case ctl::vbKey::Up:
        pulsacionesAbajo_ = 0;
        if (g->Row() == 1) {
            if (pulsacionesArriba_ == 1) {
                pulsacionesArriba_ = 0;
                cmdAnterior_Click();
            } else {
                ++pulsacionesArriba_;
            }
        }
        break;
    default:
        break;
    }
    if (KeyCode == ctl::vbKey::Right || KeyCode == ctl::vbKey::Left) {
        const int c = g->Col();
        int elegida = c;
        if (KeyCode == ctl::vbKey::Right) {
            for (int i = c; i < g->Cols(); ++i)
                if (g->ColWidth(i) > 20) {
                    elegida = i;
                    break;
                }
        } else {
            for (int i = c; i >= 0; --i)
                if (g->ColWidth(i) > 20) {
                    elegida = i;
                    break;
                }
        }
        if (elegida != c)
            g->setCol(elegida); // raises the cell events itself
        else
            MSFlexGrid1_EnterCell();
    }
}

bool QvDbGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == TxtEdit) {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (MsFlexGrid->Rows() > 0 && MsFlexGrid->Cols() > 0) {
                MsFlexGrid->setCellBackColor(kBlanco);
                MsFlexGrid->setCellFontBold(false);
            }
            TxtEdit->setStyleSheet(QStringLiteral("background: cyan; font-weight: bold;"));
            emit txtEditGotFocus();
            break;
        case QEvent::FocusOut:
            TxtEdit->setStyleSheet(QStringLiteral("background: white; font-weight: normal;"));
            emit txtEditLostFocus();
            break;
        case QEvent::MouseButtonRelease:
            emit txtEditClick();
            break;
        case QEvent::MouseButtonDblClick:
            emit txtEditDblClick();
            break;
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(e);
            short b = ctl::vbButton(m->buttons()), s = ctl::vbShift(m->modifiers());
            float x = float(ctl::Tw(int(m->position().x()))), y = float(ctl::Tw(int(m->position().y())));
            emit txtEditMouseDown(b, s, x, y);
            break;
        }
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            short code = ctl::vbKeyCode(*k), s = ctl::vbShift(k->modifiers());
            emit txtEditKeyDown(code, s);
            short ascii = ctl::vbKeyAscii(*k);
            if (ascii != 0) {
                emit txtEditKeyPress(ascii);
                if (ascii == 0)
                    return true;
            }
            return code == 0;
        }
        default:
            break;
        }
        return false;
    }
    if (o == txtBuscar) {
        if (e->type() == QEvent::FocusIn) {
            if (txtBuscar->text().compare(kPlaceholder, Qt::CaseInsensitive) == 0)
                txtBuscar->clear();
            txtBuscar->setStyleSheet(QStringLiteral("background: yellow; color: black;"));
        } else if (e->type() == QEvent::FocusOut) {
            txtBuscar->setStyleSheet(QStringLiteral("background: white;"));
        } else if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (ctl::vbKeyCode(*k) == ctl::vbKey::Return) {
                txtBuscar_KeyDown(ctl::vbKey::Return, 0);
                return true;
            }
        }
        return false;
    }
    if ((o == CboRegistros || o == CboRegistros->lineEdit()) && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason && !CboRegistros->hasFocus()) {
        CboRegistros_LostFocus();
        return false;
    }
    if ((o == CboRegistros || o == CboRegistros->lineEdit()) && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const short code = ctl::vbKeyCode(*k);
        if (code == ctl::vbKey::Return) {
            // The drop-down's own Return picks an entry (its Click).
            if (CboRegistros->view()->isVisible())
                return false;
            CboRegistros_KeyDown(code, ctl::vbShift(k->modifiers()));
            return true;
        }
        short ascii = ctl::vbKeyAscii(*k);
        if (ascii != 0) {
            CboRegistros_KeyPress(ascii);
            return ascii == 0;
        }
    }
    return QWidget::eventFilter(o, e);
}
