// The scripted interaction service: answers in order, records what was
// shown, fails on surprises and on boxes that never came.
#include "platform/ui/Interaction.h"
#include "platform/ui/Script.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

#include <type_traits>

using ui::Script;

namespace {

// Collects the failures the script reports instead of failing this test.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda writes into this fixture's own list, so it must not stay installed once the
        // fixture is gone. SetFailureHook hands back the hook it replaces, and that value is kept
        // for TearDown.
        previousHook = ui::SetFailureHook([this](const QString &m) { reported << m; });
        ui::SetApplicationTitle(QStringLiteral("Actualizacion de Articulos"));
    }
    // Hook and title are process-wide state, so both are undone here, or a later test would report
    // into a dead fixture or see this title.
    void TearDown() override
    {
        ui::SetFailureHook(previousHook);
        ui::SetApplicationTitle(QString());
    }
    QStringList reported;
    ui::FailureHook previousHook;
};

TEST_F(ScriptTest, AnswersInOrderAndRecordsWhatWasShown)
{
    Script script;
    // An expectation gives the answer first, then a piece of text to find: "Siguiente Error" is
    // part of the longer prompt below, and "Buscar" is part of the dialog's title. The button
    // argument names the group alone, although the call also passes an icon and a default button.
    script.expectMsgBox(vb::vbRetry, QStringLiteral("Siguiente Error"), vb::vbAbortRetryIgnore)
        .expectInputBox(QStringLiteral("B"), QStringLiteral("destino"))
        .expectFileDialog(QStringLiteral("/tmp/a.jpg"), QStringLiteral("Buscar"))
        .expectMsgBox(vb::vbNo);

    // One flags value carries three things. The record splits it into buttons, icon and
    // defaultButton, which are checked one by one further down.
    EXPECT_EQ(ui::MsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) x"),
                         vb::vbAbortRetryIgnore | vb::vbCritical | vb::vbDefaultButton2,
                         QStringLiteral("Rutina")),
              vb::vbRetry);
    EXPECT_EQ(ui::InputBox(QStringLiteral("Ingrese el destino"), QStringLiteral("Ingrese el valor solicitado"),
                           QStringLiteral("Ingrese el valor")),
              QStringLiteral("B"));
    ui::FileDialogRequest req;
    req.title = QStringLiteral("Buscar Archivos");
    req.filter = QStringLiteral("Imagenes|*.jpg");
    EXPECT_EQ(ui::OpenFileDialog(req), QStringLiteral("/tmp/a.jpg"));
    EXPECT_EQ(ui::MsgBox(QStringLiteral("¿Seguro?"), vb::vbYesNo | vb::vbQuestion), vb::vbNo);

    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // record.
    ASSERT_EQ(script.shown().size(), 4u);
    const auto &first = script.shown()[0];
    EXPECT_EQ(first.title, QStringLiteral("Rutina"));
    EXPECT_EQ(first.buttons, vb::vbAbortRetryIgnore);
    EXPECT_EQ(first.icon, vb::vbCritical);
    EXPECT_EQ(first.defaultButton, vb::vbDefaultButton2);
    const auto &input = script.shown()[1];
    EXPECT_EQ(input.kind, Script::Kind::InputBox);
    EXPECT_EQ(input.title, QStringLiteral("Ingrese el valor solicitado"));
    EXPECT_EQ(input.defaultText, QStringLiteral("Ingrese el valor"));
    EXPECT_FALSE(script.shown()[2].file.save);
    EXPECT_EQ(script.shown()[2].file.filter, QStringLiteral("Imagenes|*.jpg"));
    // A box shown without a title carries the application's.
    EXPECT_EQ(script.shown()[3].title, QStringLiteral("Actualizacion de Articulos"));
    EXPECT_EQ(script.shown()[3].icon, vb::vbQuestion);
    // Four interactions were shown, but the input box and the file dialog are left out of this
    // list, so two remain.
    EXPECT_EQ(script.msgBoxes().size(), 2u);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScriptTest, DocumentsProgramsAndModalDialogsAreScriptedToo)
{
    Script script;
    bool acted = false;
    // The document is matched by a piece of its address. For programs the first argument is the
    // value StartProgram returns, and the text to find may be left out, as in the second one,
    // which then accepts the command line it gets.
    script.expectOpenDocument(QStringLiteral("google"))
        .expectStartProgram(4242, QStringLiteral("Ventas"))
        .expectStartProgram(0)
        .expectModal(QStringLiteral("frmConexion"), [&](ui::ModalDialog &d) {
            acted = d.modalName() == QStringLiteral("frmConexion");
        });
    EXPECT_TRUE(ui::OpenDocument(QStringLiteral("https://www.google.com/search?q=a+b")));
    EXPECT_EQ(ui::StartProgram(QStringLiteral("/opt/suite/Ventas \"x\"")), 4242);
    EXPECT_EQ(ui::StartProgram(QStringLiteral("/opt/suite/Otro")), 0);
    bool shownForReal = false;
    // The callback is what would really open the dialog. With a script as backend the action
    // queued in expectModal runs in its place, so acted turns true and shownForReal stays false.
    ui::ShowModal(QStringLiteral("frmConexion"), [&] { shownForReal = true; });
    EXPECT_TRUE(acted);
    EXPECT_FALSE(shownForReal); // the script plays the operator instead
    // Entry 0 is the document, so entry 1 is the first program. Its command line is recorded as
    // the prompt, quotes included.
    EXPECT_EQ(script.shown()[1].prompt, QStringLiteral("/opt/suite/Ventas \"x\""));
    EXPECT_TRUE(reported.isEmpty());
}

// One row of the table below: expect queues what the script waits for, act triggers an interaction
// that does not fit it. The name becomes part of the test's name, so it has to be unique and free
// of blanks and punctuation.
struct Surprise {
    const char *name;
    std::function<void(Script &)> expect;
    std::function<void()> act;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one ScriptTest already has.
class ScriptSurpriseTest : public ScriptTest, public ::testing::WithParamInterface<Surprise> {};

TEST_P(ScriptSurpriseTest, UnmatchedInteractionFailsAndStopsTheCode)
{
    Script script;
    GetParam().expect(script);
    // The mismatch throws out of the box call itself, so the code that asked never gets an answer
    // to go on with. The same message goes to the hook and into the script's own list.
    EXPECT_THROW(GetParam().act(), ui::InteractionFailure);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(script.failures(), reported);
    script.verify(); // the unmatched expectation is gone with the failure
}

// The rows vary the cause: an empty queue, another kind of interaction, a prompt lacking the
// expected text, or another button group. The last lambda names the tests after the rows, so a
// failure reads as OtherKind rather than as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSurpriseTest,
    ::testing::Values(
        Surprise{"NothingExpected", [](Script &) {},
                 [] { ui::MsgBox(QStringLiteral("hola")); }},
        Surprise{"OtherKind", [](Script &s) { s.expectInputBox(QStringLiteral("x")); },
                 [] { ui::MsgBox(QStringLiteral("hola")); }},
        Surprise{"OtherPrompt", [](Script &s) { s.expectMsgBox(1, QStringLiteral("adios")); },
                 [] { ui::MsgBox(QStringLiteral("hola")); }},
        Surprise{"OtherButtons", [](Script &s) { s.expectMsgBox(6, QString(), vb::vbYesNo); },
                 [] { ui::MsgBox(QStringLiteral("hola"), vb::vbYesNoCancel); }},
        Surprise{"ProgramNotExpected", [](Script &) {},
                 [] { ui::StartProgram(QStringLiteral("rm -rf /")); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScriptTest, ExpectedBoxThatNeverCameIsReported)
{
    {
        // The inner scope matters: the script looks for unused expectations when it is destroyed,
        // so the report exists only after the closing brace.
        Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("Demasiados intentos"));
    }
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("Demasiados intentos")));
}

TEST(ScriptWithoutHook, FailuresAreRaisedAtTheEnd)
{
    // Takes the hook away on construction and puts it back on destruction, even when an assertion
    // or exception leaves the test early. Being declared before the scripts, it outlives them, so
    // they end while no hook is set.
    struct NoHook {
        ui::FailureHook saved = ui::SetFailureHook({});
        ~NoHook() { ui::SetFailureHook(saved); }
    } noHook;
    // A missing box...
    EXPECT_THROW(
        {
            Script script;
            script.expectMsgBox(vb::vbOK);
        },
        ui::InteractionFailure);
    // ...and a surprise that the code under test swallowed.
    EXPECT_THROW(
        {
            Script script;
            try {
                // The box throws here and the catch discards it. The script still remembers the
                // failure and throws again when it goes out of scope, which is what the outer
                // check sees.
                ui::MsgBox(QStringLiteral("sorpresa"));
            } catch (const std::exception &) {
            }
        },
        ui::InteractionFailure);
}

TEST_F(ScriptTest, EndingTheProgramUnwindsToTheTest)
{
    // Sharing no base with the usual errors lets ProgramEnded pass through handlers for ErrorVB or
    // std::exception in the code being run. Giving it either base would let such a handler swallow
    // the end of the program.
    static_assert(!std::is_base_of_v<vb::ErrorVB, ui::ProgramEnded>);
    static_assert(!std::is_base_of_v<std::exception, ui::ProgramEnded>);
    Script script;
    bool after = false;
    try {
        ui::EndProgram(3);
        after = true;
    } catch (const ui::ProgramEnded &e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(script.shown().back().kind, Script::Kind::EndProgram);
}

TEST_F(ScriptTest, NoBackendFailsInsteadOfBlocking)
{
    // Nothing below would mean anything with a backend left installed by another test, hence the
    // ASSERT.
    ASSERT_EQ(ui::CurrentBackend(), nullptr);
    EXPECT_THROW(ui::MsgBox(QStringLiteral("hola")), ui::InteractionFailure);
    EXPECT_THROW(ui::InputBox(QStringLiteral("hola")), ui::InteractionFailure);
    EXPECT_EQ(reported.size(), 2);
    // Ending the program needs no backend: it unwinds with ProgramEnded, not with
    // InteractionFailure as the boxes do.
    EXPECT_THROW(ui::EndProgram(), ui::ProgramEnded);
}

TEST_F(ScriptTest, ScriptsNestAndRestoreThePreviousBackend)
{
    Script outer;
    outer.expectMsgBox(vb::vbOK, QStringLiteral("fuera"));
    {
        // Constructing a script makes it the current backend. The outer one keeps its own queue
        // untouched and takes over again when this scope closes.
        Script inner;
        inner.expectMsgBox(vb::vbCancel, QStringLiteral("dentro"));
        EXPECT_EQ(ui::MsgBox(QStringLiteral("dentro")), vb::vbCancel);
    }
    EXPECT_EQ(ui::MsgBox(QStringLiteral("fuera")), vb::vbOK);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScriptTest, HourglassNestsAndMousePointerSetterIsIdempotent)
{
    Script script;
    {
        ui::BusyCursor busy;
        // The setter holds at most one level of its own, however often it is repeated. With the
        // level of BusyCursor that makes 1 + 1 = 2, not 3.
        ui::SetMousePointer(ui::pointer::Hourglass);
        ui::SetMousePointer(ui::pointer::Hourglass);
        EXPECT_EQ(script.busyDepth(), 2);
        EXPECT_EQ(ui::MousePointer(), ui::pointer::Hourglass);
        // Default gives back the setter's level and the repeat changes nothing, so the depth goes
        // from 2 to 1 and the guard's level survives until its scope ends.
        ui::SetMousePointer(ui::pointer::Default);
        ui::SetMousePointer(ui::pointer::Default);
        EXPECT_EQ(script.busyDepth(), 1);
    }
    EXPECT_EQ(script.busyDepth(), 0);
    ui::PopBusyCursor();
    EXPECT_EQ(reported.size(), 1); // popped once too often
}

// Boxes kept while a transaction holds the write lock: answered at once
// with the answer that gives the step up, shown in order once the last
// holder lets go; a question that needs the operator is still asked.
TEST_F(ScriptTest, KeptBoxesAreAnsweredAtOnceAndShownWhenTheLastHolderLetsGo)
{
    Script script;
    // The queue follows the order of showing, not of calling. The reconnect question is called
    // third but asked on the spot, so it comes first; the other three wait for the release.
    script.expectMsgBox(vb::vbYes, QStringLiteral("¿Reconectar?"))
        .expectMsgBox(vb::vbOK, QStringLiteral("primero"))
        .expectMsgBox(vb::vbIgnore, QStringLiteral("lectura"))
        .expectMsgBox(vb::vbCancel, QStringLiteral("destino"));
    {
        ui::CajasRetenidas fuera;
        {
            ui::CajasRetenidas dentro;
            EXPECT_TRUE(ui::CajasRetenidas::Activas());
            EXPECT_EQ(ui::MsgBox(QStringLiteral("primero"), vb::vbOKOnly | vb::vbCritical), vb::vbOK);
            // The caller gets Abort at once, though the script will answer Ignore when the box is
            // really shown. The later answer cannot change what the code has already done.
            EXPECT_EQ(ui::MsgBox(QStringLiteral("lectura"), vb::vbAbortRetryIgnore), vb::vbAbort);
            EXPECT_EQ(ui::MsgBox(QStringLiteral("¿Reconectar?"), vb::vbYesNo), vb::vbYes);
            EXPECT_EQ(ui::MsgBox(QStringLiteral("destino"), vb::vbRetryCancel), vb::vbCancel);
            EXPECT_FALSE(dentro.Suelta()); // the outer one still holds them
            EXPECT_EQ(script.shown().size(), 1u);
        }
        EXPECT_EQ(script.shown().size(), 1u);
        // The outermost release shows the three kept boxes. Their answers are OK, Ignore and
        // Cancel, so the result is false; a Retry among them would make it true.
        EXPECT_FALSE(fuera.Suelta()); // no report answered Retry
    }
    script.verify();
    // One question asked while holding plus three kept boxes. The kept ones retain the icon and
    // buttons they were called with.
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[1].icon, vb::vbCritical);
    EXPECT_EQ(script.shown()[2].buttons, vb::vbAbortRetryIgnore);
    EXPECT_FALSE(ui::CajasRetenidas::Activas());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
}

// Retry on a kept report asks for the whole change again; what came after
// it (of giving its step up) is not shown.
TEST_F(ScriptTest, RetryOnAKeptReportAsksForTheChangeAgainAndDropsWhatFollowed)
{
    Script script;
    script.expectMsgBox(vb::vbRetry, QStringLiteral("lectura"));
    // Declared after the script, so it is destroyed first, while the script is still there.
    ui::CajasRetenidas cajas;
    ui::MsgBox(QStringLiteral("lectura"), vb::vbAbortRetryIgnore);
    ui::MsgBox(QStringLiteral("La grabación se canceló"), vb::vbOKOnly);
    // The script expects a single box, so showing the second one as well would land in reported.
    // After the Retry nothing is left, and the next call returns false.
    EXPECT_TRUE(cajas.Suelta());
    EXPECT_FALSE(cajas.Suelta());
    script.verify();
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
}

TEST(QtFilter, TranslatesTheCommonDialogFilter)
{
    // The source text alternates label and pattern between bars. Semicolons inside a pattern
    // become blanks, pairs are joined by two semicolons, a blank at the end of a label goes, and a
    // pair with an empty pattern is dropped. Text without a bar passes through unchanged.
    struct Case {
        const char *vb;
        const char *qt;
    } cases[] = {
        {"Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico",
         "Archivos de Imagenes (*.Bmp *.Wmf *.Jpg *.Gif *.ico)"},
        {"Base de Datos de Microsoft Access |*.MDB", "Base de Datos de Microsoft Access (*.MDB)"},
        {"Excel|*.xlsx|Todos|*.*", "Excel (*.xlsx);;Todos (*.*)"},
        {"Texto|*.txt|Sin patron|", "Texto (*.txt)"},
        {"*.sql", "*.sql"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::QtFilter(QString::fromUtf8(c.vb)), QString::fromUtf8(c.qt)) << c.vb;
}

} // namespace
