// The forms' key bridge and their load on first use: which handlers a key
// reaches, when it is used up, what the box types; events before the load
// or after the unload reach no handler.
#include "platform/controls/FormularioDiferido.h"
#include "platform/controls/VbKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(PasaTecla, HandlersReachedAndKeyUsedUp)
{
    enum Cambio { Nada, FormaCero, CajaCero, CaracterA, CaracterCero, Cierra };
    const struct {
        const char *caso;
        Qt::Key tecla;
        const char *texto;
        bool conCaja;
        bool escapeDelFormulario;
        Cambio cambio;
        bool usada;
        const char *llamadas; // f form, k box KeyDown, p box KeyPress
        const char *escrito;  // what the box holds afterwards
    } casos[] = {
        {"letter, nobody objects", Qt::Key_B, "b", true, true, Nada, false, "fkp", ""},
        {"the character changed", Qt::Key_B, "b", true, true, CaracterA, true, "fkp", "A"},
        {"the character dropped", Qt::Key_B, "b", true, true, CaracterCero, true, "fkp", ""},
        {"the form cancels F5", Qt::Key_F5, "", true, true, FormaCero, true, "f", ""},
        {"the box cancels Down", Qt::Key_Down, "", true, true, CajaCero, true, "fk", ""},
        // No key code of its own: 0 from the start is no cancelled key.
        {"letter without a code", Qt::Key_Ntilde, "\xc3\xb1", true, true, Nada, false, "fkp", ""},
        {"Escape, the form's", Qt::Key_Escape, "\x1b", true, true, Nada, true, "f", ""},
        {"Escape, the dialog's", Qt::Key_Escape, "\x1b", true, false, Nada, false, "fkp", ""},
        {"not on a box", Qt::Key_B, "b", false, true, Nada, false, "f", ""},
        {"the form closed", Qt::Key_F2, "", true, true, Cierra, true, "f", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QLineEdit caja;
        QString llamadas;
        bool cerrado = false;
        ctl::PuenteTeclas p;
        p.formulario = [&](short &codigo, short) {
            llamadas += QLatin1Char('f');
            if (c.cambio == FormaCero)
                codigo = 0;
            if (c.cambio == Cierra)
                cerrado = true;
        };
        p.cajaKeyDown = [&](short &codigo, short) {
            llamadas += QLatin1Char('k');
            if (c.cambio == CajaCero)
                codigo = 0;
        };
        p.cajaKeyPress = [&](int &ascii) {
            llamadas += QLatin1Char('p');
            if (c.cambio == CaracterA)
                ascii = 'A';
            if (c.cambio == CaracterCero)
                ascii = 0;
        };
        p.cerrado = [&] { return cerrado; };
        p.escapeDelFormulario = c.escapeDelFormulario;
        const QKeyEvent k(QEvent::KeyPress, c.tecla, Qt::NoModifier, QString::fromUtf8(c.texto));
        EXPECT_EQ(ctl::PasaTecla(k, c.conCaja ? &caja : nullptr, p), c.usada);
        EXPECT_EQ(llamadas, QLatin1String(c.llamadas));
        EXPECT_EQ(caja.text(), QString::fromLatin1(c.escrito));
    }

    // Handlers left empty are skipped: a box without its own KeyPress types
    // the key itself.
    QLineEdit caja;
    ctl::PuenteTeclas soloCaja;
    soloCaja.cajaKeyDown = [](short &, short) {};
    EXPECT_FALSE(ctl::PasaTecla(QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")), &caja, soloCaja));
}

// A form with one box (index 1) that notes what reaches its handlers.
class Prueba : public ctl::FormularioDiferido {
public:
    Prueba()
    {
        txtFields_ = {nullptr, new QLineEdit(this)};
        txtFields_[1]->installEventFilter(this);
        otro = new QLineEdit(this);
        otro->installEventFilter(this);
        // A box in a frame: the frame carries the key preview too.
        marco = new QWidget(this);
        marco->installEventFilter(this);
        txtFields_.push_back(new QLineEdit(marco));
        txtFields_[2]->installEventFilter(this);
    }
    QString modalName() const override { return QStringLiteral("Prueba"); }
    using FormularioDiferido::Carga;
    void Descarga() { descargado_ = true; }
    QLineEdit *Caja() const { return txtFields_[1]; }
    QLineEdit *EnMarco() const { return txtFields_[2]; }

    int cargas = 0;
    bool retiene = false;
    QStringList notas;
    QLineEdit *otro = nullptr;
    QWidget *marco = nullptr;

protected:
    void Form_Load() override
    {
        ++cargas;
        Carga(); // asked again from inside the load: not re-entered
    }
    void Form_KeyDown(short KeyCode, short) override { notas << QStringLiteral("form %1").arg(KeyCode); }
    void txtFields_KeyDown(int Index, short KeyCode, short) override
    {
        notas << QStringLiteral("down %1 %2").arg(Index).arg(KeyCode);
    }
    void txtFields_KeyPress(int Index, int &KeyAscii) override
    {
        notas << QStringLiteral("press %1 %2").arg(Index).arg(KeyAscii);
    }
    void CambiaFoco(int indice, const QFocusEvent &e) override
    {
        notas << QStringLiteral("%1 %2").arg(e.type() == QEvent::FocusIn ? QLatin1String("in") : QLatin1String("out")).arg(indice);
    }
    std::optional<bool> TeclaPrevia(QObject *) override
    {
        if (retiene)
            return true;
        return std::nullopt;
    }
};

void Tecla(QWidget *w, Qt::Key k, const QString &texto)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(w, &e);
}

void Foco(QWidget *w, QEvent::Type t)
{
    QFocusEvent e(t, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

TEST(FormularioDiferido, LoadsOnceOnFirstUseAndRoutesEventsOnlyWhileLoaded)
{
    Prueba f;
    Tecla(f.Caja(), Qt::Key_B, QStringLiteral("b"));
    Foco(f.Caja(), QEvent::FocusIn);
    EXPECT_TRUE(f.notas.isEmpty()) << "not loaded yet";
    EXPECT_FALSE(f.Cargado());

    f.show();
    f.Carga();
    EXPECT_EQ(f.cargas, 1);
    EXPECT_TRUE(f.Cargado());

    Tecla(f.Caja(), Qt::Key_B, QStringLiteral("b"));
    Tecla(f.otro, Qt::Key_F5, QString());
    Foco(f.Caja(), QEvent::FocusIn);
    Foco(f.Caja(), QEvent::FocusOut);
    Foco(f.otro, QEvent::FocusIn);
    EXPECT_EQ(f.notas, (QStringList{QStringLiteral("form 66"), QStringLiteral("down 1 66"), QStringLiteral("press 1 98"),
                                    QStringLiteral("form 116"), QStringLiteral("in 1"), QStringLiteral("out 1")}));
    EXPECT_EQ(f.Caja()->text(), QStringLiteral("b")) << "the box types what no handler changed";

    f.notas.clear();
    f.retiene = true;
    Tecla(f.Caja(), Qt::Key_C, QStringLiteral("c"));
    EXPECT_TRUE(f.notas.isEmpty());
    EXPECT_EQ(f.Caja()->text(), QStringLiteral("b")) << "a key held back is used up";

    f.retiene = false;
    f.Descarga();
    Tecla(f.Caja(), Qt::Key_B, QStringLiteral("b"));
    Foco(f.Caja(), QEvent::FocusOut);
    EXPECT_TRUE(f.notas.isEmpty()) << "unloaded";
    f.hide();
    EXPECT_EQ(f.cargas, 1);
}

// A key the box leaves unused travels on to the frame around it: the form
// sees it once (F2 there saved twice), each time it is pressed.
TEST(FormularioDiferido, AKeyTravellingToTheBoxsFrameIsPreviewedOnce)
{
    Prueba f;
    f.show();
    f.Carga();
    QApplication::setActiveWindow(&f);
    for (QLineEdit *caja : {f.EnMarco(), f.Caja(), f.EnMarco()}) {
        caja->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(caja->hasFocus());
        for (int vez = 0; vez < 2; ++vez) {
            f.notas.clear();
            Tecla(caja, Qt::Key_F2, QString());
            const int indice = caja == f.Caja() ? 1 : 2;
            EXPECT_EQ(f.notas, (QStringList{QStringLiteral("form 113"), QStringLiteral("down %1 113").arg(indice)}))
                << indice << " " << vez;
        }
    }
    f.hide();
}

} // namespace
