/*
 * Builds a strip of tool buttons from a constant table of commands and turns a button press or a
 * key into one Click signal with the command's word. The constructor files the buttons in botones_
 * by command number, so their order on screen is independent of the enum. The enabled state is
 * kept in the buttons themselves, and ProcesarTecla consults it there. Buttons and keys meet in
 * raiseClick.
 */
#include "platform/controls/Brixel2021.h"

#include "platform/controls/VbKeys.h"
#include "platform/vb/ErrorVB.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace ctl {

namespace {

// One command's fixed data. The word and caption are read as Latin-1 and the tip as UTF-8, so
// plain ASCII is the only text that reads the same in all three.
struct Definicion {
    const char *palabra;
    const char *caption;
    const char *tip;
    short tecla;
    QStyle::StandardPixmap icono;
};

// In the order of the enum (the dispatch identifiers follow it). One key
// map for every form of the program: F2 saves (as in the quick entry), F5
// looks up (as in the quick entry, and re-queries in the lookup lists),
// Escape abandons the entry; no key means one thing here and another there.
const Definicion kComandos[Brixel2021::NumComandos] = {
    {"NUEVO", "Nuevo", "Nuevo registro (F3)", vbKey::F3, QStyle::SP_FileIcon},
    {"BORRAR", "Borrar", "Borrar el registro (F6)", vbKey::F6, QStyle::SP_TrashIcon},
    {"GRABAR", "Grabar", "Grabar los cambios (F2)", vbKey::F2, QStyle::SP_DialogSaveButton},
    {"PLANILLA", "Planilla", "Ver la planilla (F4)", vbKey::F4, QStyle::SP_FileDialogDetailedView},
    {"CONSULTAR", "Consultar", "Consultar el campo (F5)", vbKey::F5, QStyle::SP_FileDialogContentsView},
    {"REPORTE", "Reporte", "Imprimir el reporte (F8)", vbKey::F8, QStyle::SP_FileDialogInfoView},
    {"CANCELAR", "Cancelar", "Cancelar la carga (Esc)", vbKey::Escape, QStyle::SP_DialogCancelButton},
    {"CERRAR", "Cerrar", "Cerrar (F10)", vbKey::F10, QStyle::SP_DialogCloseButton},
};

// Button order on the strip; -1 is a separator between the record
// commands, the views and the leaving commands.
const int kOrden[] = {Brixel2021::Nuevo, Brixel2021::Grabar, Brixel2021::Borrar, -1,
                      Brixel2021::Consultar, Brixel2021::Planilla, Brixel2021::Reporte, -1,
                      Brixel2021::Cancelar, Brixel2021::Cerrar};

} // namespace

// botones_ starts as null pointers and is filled through kOrden, which must name every command
// once: setModoBarra and the enable methods use the pointers without a null test.
Brixel2021::Brixel2021(QWidget *parent) : QWidget(parent), botones_(NumComandos, nullptr)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    for (int i : kOrden) {
        if (i < 0) {
            auto *sep = new QFrame(this);
            sep->setFrameShape(QFrame::VLine);
            sep->setFrameShadow(QFrame::Sunken);
            lay->addWidget(sep);
            continue;
        }
        // The index is the command number, not the place on the strip: Borrar stands third but is
        // entry 1.
        const Definicion &d = kComandos[i];
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(d.palabra));
        b->setText(QString::fromLatin1(d.caption));
        b->setToolTip(QString::fromUtf8(d.tip));
        b->setIcon(style()->standardIcon(d.icono));
        b->setFocusPolicy(Qt::NoFocus); // the form's field keeps the focus
        b->setAutoRaise(true);
        // The command number is captured by value, because the loop variable is gone when the
        // click arrives.
        connect(b, &QToolButton::clicked, this, [this, i] { raiseClick(i); });
        botones_[size_t(i)] = b;
        lay->addWidget(b);
    }
    lay->addStretch(1);
    // Has to come after the loop, since it sets the style on every button.
    setModoBarra(1);
}

// A number outside the enum gives an empty string, not an error as in Habilitado.
QString Brixel2021::Palabra(int comando)
{
    if (comando < 0 || comando >= NumComandos)
        return QString();
    return QString::fromLatin1(kComandos[comando].palabra);
}

int Brixel2021::ComandoDePalabra(const QString &palabra)
{
    for (int i = 0; i < NumComandos; ++i)
        if (palabra.compare(QLatin1String(kComandos[i].palabra), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives 0 for an unknown command, the same value ProcesarTecla ignores as no key.
short Brixel2021::Tecla(int comando)
{
    return comando >= 0 && comando < NumComandos ? kComandos[comando].tecla : 0;
}

// The range is tested before the vector is indexed. Qt also reports a button as disabled while the
// strip or one of its parents is disabled.
bool Brixel2021::Habilitado(int comando) const
{
    if (comando < 0 || comando >= NumComandos)
        throw vb::ErrorVB(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                          QStringLiteral("Brixel2021"));
    return botones_[size_t(comando)]->isEnabled();
}

void Brixel2021::setHabilitado(int comando, bool on)
{
    if (comando < 0 || comando >= NumComandos)
        throw vb::ErrorVB(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                          QStringLiteral("Brixel2021"));
    botones_[size_t(comando)]->setEnabled(on);
}

// The identifiers run on from kPrimerId in enum order: 1745027084 less 1745027082 is 2, Grabar. A
// bad one raises 438 here, before Habilitado could raise its subscript error.
static int comandoDeId(long dispId)
{
    const long i = dispId - Brixel2021::kPrimerId;
    if (i < 0 || i >= Brixel2021::NumComandos)
        throw vb::ErrorVB(438, QStringLiteral("Object doesn't support this property or method"),
                          QStringLiteral("Brixel2021"));
    return int(i);
}

bool Brixel2021::HabilitadoPorId(long dispId) const
{
    return Habilitado(comandoDeId(dispId));
}

void Brixel2021::setHabilitadoPorId(long dispId, bool on)
{
    setHabilitado(comandoDeId(dispId), on);
}

// Any value other than 0 and 2 is drawn as icons with captions, yet ModoBarra returns the number
// that was set.
void Brixel2021::setModoBarra(short modo)
{
    modoBarra_ = modo;
    const Qt::ToolButtonStyle st = modo == 0   ? Qt::ToolButtonIconOnly
                                   : modo == 2 ? Qt::ToolButtonTextOnly
                                               : Qt::ToolButtonTextUnderIcon;
    for (QToolButton *b : botones_)
        b->setToolButtonStyle(st);
}

void Brixel2021::ProcesarTecla(short keyCode)
{
    if (keyCode == 0)
        return;
    for (int i = 0; i < NumComandos; ++i)
        if (kComandos[i].tecla == keyCode) {
            // isVisibleTo asks whether the button itself was hidden within the strip, so the keys
            // go on working while the whole strip is hidden.
            if (botones_[size_t(i)]->isEnabled() && botones_[size_t(i)]->isVisibleTo(this))
                raiseClick(i);
            // Each key belongs to one command, so the search ends here even if the command was
            // disabled.
            return;
        }
}

void Brixel2021::raiseClick(int comando)
{
    // Click takes a non-const reference and needs a named string. It is a local copy, so a slot
    // that changes it does not touch the command table.
    QString palabra = Palabra(comando);
    emit Click(palabra);
}

} // namespace ctl
