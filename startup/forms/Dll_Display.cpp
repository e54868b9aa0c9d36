#include "startup/forms/Dll_Display.h"

#include "startup/forms/EsperaBloqueo.h"

#include "platform/controls/Twips.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/vb/Runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

Dll_Display gCartel;

namespace {

// Wherever the notice is, a wait for another program's lock shows it.
[[maybe_unused]] const bool esperaInstalada = (InstalaEsperaBloqueo(), true);

} // namespace

namespace {

// Twelve frames of a spinner: twelve spokes, the lit one moving round.
QPixmap Cuadro(int n)
{
    QPixmap p(32, 32);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.translate(16, 16);
    for (int i = 0; i < 12; ++i) {
        const int distancia = (n - 1 - i + 12) % 12;
        const int gris = 60 + distancia * 16;
        g.setPen(QPen(QColor(gris, gris, std::min(255, gris + 40)), 3, Qt::SolidLine, Qt::RoundCap));
        const double a = i * M_PI / 6.0;
        g.drawLine(QPointF(7 * std::sin(a), -7 * std::cos(a)), QPointF(14 * std::sin(a), -14 * std::cos(a)));
    }
    return p;
}

} // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setFixedSize(ctl::Px(7845), ctl::Px(2790));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QFont fuente = ui::FuenteFormularios(12, true);
    const int tops[] = {120, 480, 840};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("LblCtrol_%1").arg(i));
        l->setProperty("Index", i);
        l->setGeometry(ctl::Twips(0, tops[i], 7815, 290));
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText); // a shown name may hold "<"
        l->setFont(fuente);
        l->setAutoFillBackground(true);
        l->setPalette(pal);
        LblCtrol.push_back(l);
    }
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ctl::Twips(3480, 1320, 1095, 975));
    Image1->setAlignment(Qt::AlignCenter);

    // Drawn once per program: the notice opens for every export or job.
    // Never freed: a pixmap must not be destroyed after the application.
    static const std::vector<QPixmap> *const cuadros = [] {
        auto *c = new std::vector<QPixmap>(13);
        for (int i = 1; i <= 12; ++i)
            (*c)[size_t(i)] = Cuadro(i);
        return c;
    }();
    ImageList1 = *cuadros;

    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(ctl::Twips(3120, 2400, 1695, 375));
    CmdDisplayCancelar->setStyleSheet(QStringLiteral("background-color: white;"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Timer1_Timer);
    connect(CmdDisplayCancelar, &QPushButton::clicked, this, &Lbf_CtrlDisplay::CmdDisplayCancelar_Click);

    // Its Cancelar answers while a grid statement runs and pumps events
    // (the grid lets only windows so marked take the mouse and keys).
    setProperty("qvCancelaCarga", true);

    Form_Load();
    Timer1->start();
}

void Lbf_CtrlDisplay::Form_Load()
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    CmdDisplayCancelar->setText(QStringLiteral("&Cancelar"));
    MuestraCuadro(1);
    // About 78 % opaque, as the layered window was.
    setWindowOpacity(200.0 / 255.0);
}

void Lbf_CtrlDisplay::MuestraCuadro(int n)
{
    if (n < 1 || n >= int(ImageList1.size()))
        return;
    Image1->setPixmap(ImageList1[size_t(n)]);
    cuadro_ = n;
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    ++contador_;
    MuestraCuadro(contador_);
    if (contador_ == 12)
        contador_ = 0;
}

void Lbf_CtrlDisplay::CmdDisplayCancelar_Click()
{
    CmdDisplayCancelar->setText(QStringLiteral("Abortado"));
}

Dll_Display::~Dll_Display()
{
    // At program end the application may already be gone with its windows.
    if (QCoreApplication::instance())
        delete ventana_.data();
}

Lbf_CtrlDisplay &Dll_Display::Asegura()
{
    if (!ventana_)
        ventana_ = new Lbf_CtrlDisplay();
    return *ventana_;
}

void Dll_Display::CartelInicio(const QString &Titulo, bool PermiteCancelar)
{
    // A caller may start the notice again for every row (a bulk action's
    // "Asignando Datos"): while it shows under that title, its lines keep
    // the pace of CartelMostrar.
    const bool mostrandose = ventana_ && ventana_->isVisible() && ventana_->windowTitle() == Titulo;
    auto tail = vb::Tail::Skipping(QStringLiteral("CartelInicio"));
    tail.run({
        [&] { Asegura(); },
        [&] { ventana_->setWindowTitle(Titulo); },
        [&] { ventana_->CmdDisplayCancelar->setVisible(PermiteCancelar); },
        [&] { ventana_->show(); },
        [&] { DeLaVentanaModal(); },
    });
    if (!mostrandose)
        pintado_.invalidate(); // its first line is shown at once
}

void Dll_Display::DeLaVentanaModal()
{
    // Over a modal window (a form shown modal waiting on a server) the
    // notice would be blocked like every other window and its Cancelar
    // never clicked: it belongs to the modal window while it shows.
    QWidget *modal = QApplication::activeModalWidget();
    QWindow *propia = ventana_ ? ventana_->windowHandle() : nullptr;
    if (!propia)
        return;
    QWindow *duena = modal && modal != ventana_ ? modal->window()->windowHandle() : nullptr;
    if (propia->transientParent() != duena)
        propia->setTransientParent(duena);
}

QVariant Dll_Display::TextoSinNulo(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QVariant(QString());
    if (valor.typeId() == QMetaType::QString)
        return valor; // a line per row: no conversion to guard

    QString texto;
    auto tail = vb::Tail::Skipping(QStringLiteral("TextoSinNulo"));
    tail.step([&] { texto = vb::CStr(valor); });
    return QVariant(texto);
}

void Dll_Display::CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1, const std::optional<QVariant> &l2,
                                const std::optional<QVariant> &l3)
{
    Lbf_CtrlDisplay &v = Asegura();
    const std::optional<QVariant> *lineas[] = {&L1, &l2, &l3};
    for (int i = 0; i < 3; ++i)
        if (lineas[i]->has_value())
            v.LblCtrol[size_t(i)]->setText(TextoSinNulo(**lineas[i]).toString());
    // A caller may show a line per row: the notice is painted and its
    // Cancel heard at most every 50 ms, not once per row.
    if (!pintado_.isValid() || pintado_.elapsed() >= 50) {
        v.repaint();
        vb::DoEvents();
        pintado_.start();
    }
    Cancelado = v.CmdDisplayCancelar->text() == QLatin1String("Abortado");
}

bool Dll_Display::Cancelado() const
{
    return ventana_ && ventana_->CmdDisplayCancelar->text() == QLatin1String("Abortado");
}

void Dll_Display::CartelCerrar()
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CartelCerrar"));
    tail.run({
        [&] { Asegura().hide(); },
        [&] { delete ventana_.data(); },
        [&] { ventana_.clear(); },
    });
}

void Dll_Display::setSiempre_Visible(bool valor)
{
    Lbf_CtrlDisplay &v = Asegura();
    const bool visible = v.isVisible();
    v.setWindowFlag(Qt::WindowStaysOnTopHint, valor);
    if (visible)
        v.show();
}
