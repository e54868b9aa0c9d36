#include "startup/forms/frmMsgBox.h"

#include "platform/controls/Twips.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/vb/Runtime.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

// A green question mark on a grey disc.
QPixmap Interrogacion()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(192, 192, 192));
    g.setPen(QColor(128, 128, 128));
    g.drawEllipse(1, 1, 30, 30);
    QFont f = g.font();
    f.setBold(true);
    f.setPixelSize(24);
    g.setFont(f);
    g.setPen(QColor(0, 128, 0));
    g.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
    return p;
}

} // namespace

frmMsgBox::frmMsgBox(const QString &mensaje, short estilo, const QString &titulo, short espera)
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Mensaje(mensaje), Espera(espera),
      Titulo(titulo), estilo_(estilo)
{
    setObjectName(QStringLiteral("frmMsgBox"));
    setWindowTitle(QStringLiteral("Aviso al Usuario"));

    lblTexto = new QLabel(QStringLiteral("Label1"), this);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setGeometry(ctl::Twips(90, 90, 3600, 570));
    lblTexto->setWordWrap(true);
    lblTexto->setTextFormat(Qt::PlainText); // messages are text, never markup
    lblTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ctl::Twips(3915, 90, 480, 480));
    Image1->setPixmap(IconoDeEstilo(estilo));

    cmdSi = new QPushButton(QStringLiteral("Si"), this);
    cmdSi->setObjectName(QStringLiteral("cmdSi"));
    cmdSi->setGeometry(ctl::Twips(345, 735, 735, 330));
    cmdSi->setAutoDefault(false);
    // Enter answers the notice, as every message box takes it.
    cmdSi->setDefault(true);

    cmdNO = new QPushButton(QStringLiteral("No"), this);
    cmdNO->setObjectName(QStringLiteral("cmdNO"));
    cmdNO->setGeometry(ctl::Twips(1185, 735, 735, 330));
    cmdNO->setAutoDefault(false);

    chkMostrar = new QCheckBox(QStringLiteral("No volver a mostrar"), this);
    chkMostrar->setObjectName(QStringLiteral("chkMostrar"));
    chkMostrar->setGeometry(ctl::Twips(2955, 855, 2070, 195));

    connect(cmdSi, &QPushButton::clicked, this, &frmMsgBox::cmdSi_Click);
    connect(cmdNO, &QPushButton::clicked, this, &frmMsgBox::cmdNO_Click);
    connect(chkMostrar, &QCheckBox::clicked, this, &frmMsgBox::chkMostrar_Click);

    Form_Load();
}

QPixmap frmMsgBox::IconoDeEstilo(short estilo)
{
    QStyle::StandardPixmap cual;
    switch (estilo) {
    case vb::vbCritical:
        cual = QStyle::SP_MessageBoxCritical;
        break;
    case vb::vbInformation:
        cual = QStyle::SP_MessageBoxInformation;
        break;
    case vb::vbExclamation:
        cual = QStyle::SP_MessageBoxWarning;
        break;
    default:
        return Interrogacion();
    }
    QPixmap p = QApplication::style()->standardIcon(cual).pixmap(32, 32);
    return p.isNull() ? Interrogacion() : p;
}

void frmMsgBox::Form_Load()
{
    Opcion = false;
    chkMostrar->setChecked(false);
    lblTexto->setText(Mensaje);
    Acomoda();
}

void frmMsgBox::Acomoda()
{
    const QRect texto = ctl::Twips(90, 90, 3600, 570);
    const QRect cliente = ctl::Twips(0, 0, 4680, 1065);
    const int ancho = cliente.width(), alto = cliente.height();
    // A message longer than the two designed lines makes the label, and the
    // box with it, taller; the buttons and the check box go down with it.
    int extra = std::max(0, lblTexto->heightForWidth(texto.width()) - texto.height());
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        extra = std::min(extra, s->availableGeometry().height() * 2 / 3);
    lblTexto->setGeometry(texto.adjusted(0, 0, 0, extra));
    cmdSi->move(cmdSi->x(), ctl::Px(735) + extra);
    cmdNO->move(cmdNO->x(), ctl::Px(735) + extra);

    // The check box's caption is wider here than in the font it was drawn
    // for, and its indicator taller than the designed 13 pixels: it gets
    // the room it asks for, inside the box, right of the buttons.
    const QRect chk = ctl::Twips(2955, 855, 2070, 195);
    const QStyle *st = chkMostrar->style();
    const int indicador = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, chkMostrar);
    const QSize pide = chkMostrar->sizeHint();
    const int necesita = std::max(pide.width(), indicador + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, chkMostrar)
        + QFontMetrics(chkMostrar->font()).horizontalAdvance(chkMostrar->text()) + 2);
    const int altoChk = std::max({chk.height(), pide.height(), QFontMetrics(chkMostrar->font()).height()});
    const int izquierda = std::max(cmdNO->geometry().right() + 8, std::min(chk.left(), ancho - necesita - 4));
    chkMostrar->setGeometry(izquierda, std::min(chk.top(), alto - altoChk) + extra, ancho - 4 - izquierda, altoChk);
    resize(ancho, alto + extra);
}

void frmMsgBox::cmdSi_Click()
{
    Opcion = true;
    hide();
}

void frmMsgBox::cmdNO_Click()
{
    Opcion = false;
    hide();
}

void frmMsgBox::chkMostrar_Click()
{
    // The choice is kept only for the life of the box.
}

void frmMsgBox::showModal()
{
    ui::qt::RunModal(*this);
}

void MsgTemporal(const QString &Mensaje, short Estilo, const QString &Titulo, short Espera)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("MsgTemporal"));
    std::unique_ptr<frmMsgBox> caja;
    tail.run({
        [&] { caja = std::make_unique<frmMsgBox>(Mensaje, Estilo, Titulo, Espera); },
        [&] {
            if (caja)
                ui::ShowModal(*caja);
        },
    });
}
