/*
 * Drives a shown toolbar with simulated clicks and key codes and checks the command words its
 * Click signal raises. The fixture gathers the words in one list, which tests clear between steps.
 * Commands are reached by button index, by key code or by numeric member id, and the tests check
 * that these routes agree on whether a command is enabled.
 */
#include "platform/controls/Brixel2021.h"
#include "platform/controls/VbKeys.h"
#include "platform/vb/ErrorVB.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using ctl::Brixel2021;

namespace {

struct Toolbar : ::testing::Test {
    Brixel2021 bar;
    QStringList words;
    void SetUp() override
    {
        QObject::connect(&bar, &Brixel2021::Click, [this](QString &w) { words << w; });
        bar.show();
        // Mouse events are only sent once the window is exposed; a failed assertion here keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // The edit forms' switch between browse and edit state.
    void detalleOn(bool off)
    {
        const std::pair<long, bool> members[] = {{1745027082, !off}, {1745027083, off}, {1745027084, off},
                                                 {1745027088, off}, {1745027089, !off}};
        for (auto [id, on] : members)
            bar.setHabilitadoPorId(id, on);
    }
};

} // namespace

TEST_F(Toolbar, EachButtonRaisesItsCommandWord)
{
    // Nothing is enabled first, so this also shows that all the commands start enabled. The list
    // below fixes the order of the buttons.
    for (int i = 0; i < Brixel2021::NumComandos; ++i)
        QTest::mouseClick(bar.Boton(i), Qt::LeftButton);
    EXPECT_EQ(words, QStringList({"NUEVO", "BORRAR", "GRABAR", "PLANILLA", "CONSULTAR", "REPORTE",
                                  "CANCELAR", "CERRAR"}));
    EXPECT_EQ(Brixel2021::ComandoDePalabra("grabar"), Brixel2021::Grabar);
    EXPECT_EQ(Brixel2021::ComandoDePalabra("SALIR"), -1);
}

TEST_F(Toolbar, ModeSwitchEnablesTheBrowseOrTheEditSet)
{
    const QStringList browse = {"NUEVO", "CERRAR"};
    const QStringList edit = {"BORRAR", "GRABAR", "CANCELAR"};
    // Going to edit and back proves that each switch also turns off what the previous state had
    // on.
    for (bool off : {true, false}) {
        detalleOn(off);
        for (const QString &w : browse + edit) {
            const bool expected = (off ? edit : browse).contains(w);
            EXPECT_EQ(bar.Habilitado(Brixel2021::ComandoDePalabra(w)), expected) << w.toStdString() << off;
        }
    }
    // Disabled commands raise nothing, by button or by key.
    words.clear();
    // The loop ended with false, the browse state, so Grabar is disabled here and Nuevo is
    // enabled.
    QTest::mouseClick(bar.Boton(Brixel2021::Grabar), Qt::LeftButton);
    bar.ProcesarTecla(Brixel2021::Tecla(Brixel2021::Grabar));
    EXPECT_TRUE(words.isEmpty());
    bar.ProcesarTecla(Brixel2021::Tecla(Brixel2021::Nuevo));
    EXPECT_EQ(words, QStringList({"NUEVO"}));
}

TEST_F(Toolbar, LookupFlagIsOneMemberUnderItsThreeNames)
{
    // The value is written under one name and read under the other two, then written by id and
    // read by name, so separate copies would show up.
    bar.setCampoConTabla(false);
    EXPECT_FALSE(bar.HabilitaConsulta());
    EXPECT_FALSE(bar.HabilitadoPorId(1745027086));
    bar.setHabilitadoPorId(1745027086, true);
    EXPECT_TRUE(bar.CampoConTabla());
    bar.ProcesarTecla(ctl::vbKey::F5);
    EXPECT_EQ(words, QStringList({"CONSULTAR"}));
}

// The program's one key map: F2 saves and F5 looks up, as in the quick
// entry; F5 never saves.
TEST_F(Toolbar, KeysRunTheirCommandsAndOthersNothing)
{
    // With everything enabled, a silent key can only mean that no command is mapped to it.
    for (int c = 0; c < Brixel2021::NumComandos; ++c)
        bar.setHabilitado(c, true);
    const struct {
        short key;
        const char *word;
    } keys[] = {{ctl::vbKey::F2, "GRABAR"},   {ctl::vbKey::F3, "NUEVO"},   {ctl::vbKey::F4, "PLANILLA"},
                {ctl::vbKey::F5, "CONSULTAR"}, {ctl::vbKey::F6, "BORRAR"},  {ctl::vbKey::F8, "REPORTE"},
                {ctl::vbKey::Escape, "CANCELAR"}, {ctl::vbKey::F10, "CERRAR"}, {ctl::vbKey::F7, nullptr},
                {ctl::vbKey::F9, nullptr},    {ctl::vbKey::Return, nullptr}, {short('A'), nullptr}, {0, nullptr}};
    // A null word stands for a key that must raise nothing, compared as an empty list.
    for (const auto &k : keys) {
        words.clear();
        bar.ProcesarTecla(k.key);
        EXPECT_EQ(words, k.word ? QStringList({QString::fromLatin1(k.word)}) : QStringList()) << k.key;
    }
}

TEST_F(Toolbar, UnknownMemberRaisesError438)
{
    // These ids lie just below and just above the ones the other tests use. The explicit failure
    // is needed because a call that does not throw would otherwise pass unnoticed.
    for (long id : {1745027081L, 1745027090L}) {
        try {
            bar.setHabilitadoPorId(id, true);
            ADD_FAILURE() << id;
        } catch (const vb::ErrorVB &e) {
            EXPECT_EQ(e.Number(), 438);
        }
    }
}
