// The article edit form, offscreen, on a fixture database with scripted
// dialogs: opening an article as the main window does, the field checks,
// the toolbar commands and the save.
#include "tests/articles/FormularioDePrueba.h"
#include "tests/support/Respondedor.h"

#include "articles/ImagenArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArtVisores.h"
#include "grid/forms/QvDbGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/Brixel2021.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using util::UtilControles;

namespace {

// Drives the article form the way an operator does: Abrir fills the one shared instance, the tests
// type into its boxes, confirm them with CampoValida or real keys, and give the toolbar words to
// Brixel1_Click. Results are read from the form's flags and from the tables. The form stays open
// between steps, so its state carries over until it is closed. Dialogs are answered by a
// ui::Script, which has to be set up before the action that shows them.
class FormArticulo : public BaseFormulario {
protected:
    void TearDown() override
    {
        // The form goes first, while the database under it is still there. The list dialog is
        // reset because a test may have set one that refers to its own local variables, which no
        // longer exist here.
        CierraFormulario();
        lookup::EstableceDialogoLista({});
        BaseArticulos::TearDown();
    }

    // What the main window does to open an article.
    static FrmEditArt &Abrir(const QString &codigo, const QString &lista = QString(), const QString &clase = QString())
    {
        // An empty lista opens the article outside any price list, and an empty clase leaves the
        // price class open; both change which price the box shows.
        return AbreArticulo(FrmEditArt::Instancia(), codigo, lista, clase);
    }
    // Hides the base function of the same name so that field names can be given as plain literals.
    static QLineEdit *CajaDe(FrmEditArt &f, const char *campo) { return BaseFormulario::CajaDe(f, QString::fromLatin1(campo)); }
    // Compares box texts as numbers, so alignment and number format do not matter.
    static double Numero(const QString &t) { return util::UtilTexto::TextoANumero(t); }
};

TEST_F(FormArticulo, OpensAnArticleOfAListAndClassWithEveryField)
{
    // List 1 and class 1 decide the price shown: the row's first price, without its VAT.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(f.EsModificacion());
    EXPECT_FALSE(f.EsNuevo());
    EXPECT_EQ(f.pIdArticulo, Cod("101"));
    EXPECT_EQ(Caja(f, "IdArticulo").trimmed(), QStringLiteral("101"));
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Agua mineral 500 ml"));
    // List row with VAT included, 21 %: 121 is 100 net.
    EXPECT_DOUBLE_EQ(Numero(Caja(f, "PRECIO1")), 100.0);
    EXPECT_EQ(Caja(f, "IdRubro").trimmed(), QStringLiteral("7"));
    EXPECT_EQ(Caja(f, "IdUnidad").trimmed(), QStringLiteral("UD"));
    EXPECT_DOUBLE_EQ(Numero(Caja(f, "TasaIVA")), 21.0);
    EXPECT_DOUBLE_EQ(Numero(Caja(f, "Costo")), 60.0);
    EXPECT_DOUBLE_EQ(Numero(Caja(f, "CantidadPropuesta")), 6.0);
    EXPECT_TRUE(f.ChkComanda(0)->isChecked());
    EXPECT_TRUE(f.ChkComanda(1)->isChecked());
    EXPECT_FALSE(f.ChkComanda(2)->isChecked());
    EXPECT_FALSE(f.ChkFields(0)->isChecked()); // not exempt
    EXPECT_EQ(f.CmbMoneda()->currentIndex(), 0);
    // The item carries its currency code in its own text, 100 blanks after the name. A change to
    // that padding has to be made here too.
    EXPECT_EQ(f.CmbMoneda()->itemText(1), QStringLiteral("Dolares") + QString(100, QLatin1Char(' ')) + QStringLiteral("2"));
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Bebidas"));
    EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("Unidad"));
    EXPECT_EQ(f.NOM_PCLASE3, QStringLiteral("Clase 3"));
    // Edit state.
    EXPECT_FALSE(f.txtFields(0)->isEnabled());
    // While an article is being edited its code is locked and the other boxes are open; saving is
    // offered and starting a new article is not.
    EXPECT_TRUE(f.txtFields(8)->isEnabled());
    EXPECT_TRUE(f.CmbMoneda()->isEnabled());
    EXPECT_TRUE(f.Brixel1()->HabilitaGrabar());
    EXPECT_FALSE(f.Brixel1()->HabilitaNuevo());

    // The next article in the same form shows its own destinations and
    // exempt flag only.
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET Exento = 1 WHERE IdArticulo = '") + Cod("102") +
                            QStringLiteral("'"));
    // 102 is opened without the list that the first article came from.
    f.ListaDef.clear();
    f.txtFields(0)->setText(QStringLiteral("102"));
    // Confirming the code box is what loads the article, into boxes that still show the previous
    // one.
    f.CampoValida(f.txtFields(0));
    EXPECT_TRUE(f.ChkFields(0)->isChecked());
    EXPECT_FALSE(f.ChkComanda(0)->isChecked());
    EXPECT_FALSE(f.ChkComanda(1)->isChecked());
    EXPECT_TRUE(f.ChkComanda(2)->isChecked());
    // 102 is priced in the second currency, so the list has to move away from the first article's
    // choice.
    EXPECT_EQ(f.CmbMoneda()->currentIndex(), 1);
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Lacteos"));
    f.txtFields(0)->setText(QStringLiteral("101"));
    f.CampoValida(f.txtFields(0));
    // Back from an exempt article to one that is not: the tick must be removed, not just left
    // alone.
    EXPECT_FALSE(f.ChkFields(0)->isChecked());
}

TEST_F(FormArticulo, WithoutClassTheBoxShowsTheCost)
{
    FrmEditArt &f = Abrir(QStringLiteral("104"));
    EXPECT_DOUBLE_EQ(Numero(Caja(f, "PRECIO1")), 150.0);
    // "N" ticks nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.ChkComanda(i)->isChecked());
}

TEST_F(FormArticulo, ArticleMissingFromTheListIsToldAndStillOpens)
{
    // The notices appear while the article opens, so both answers are lined up before Abrir, in
    // the order they are shown.
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("Debe seleccionar un articulo"));
    // Missing from list 1: the price comes from the master, with its notice.
    script.expectMsgBox(vb::vbOK, QStringLiteral("lista base"));
    FrmEditArt &f = Abrir(QStringLiteral("104"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al operador!!!"));
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Queso"));
    // The notices inform and do not stop the opening: the form ends in edit mode.
    EXPECT_TRUE(f.EsModificacion());
}

TEST_F(FormArticulo, EachFieldCheckShowsItsMessage)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    // The rate has two separate refusals: 150 is outside the range, while 27 is inside it but is
    // not one of the enabled rates. A text that is no number counts as out of range.
    struct Caso {
        const char *campo;
        const char *texto;
        QString mensaje;
    } casos[] = {
        {"TasaIVA", "150", mensajes::TasaFueraDeRango},
        {"TasaIVA", "27", mensajes::TasaNoHabilitada},
        {"TasaIVA", "UD", mensajes::TasaFueraDeRango},
        {"Impuestos", "abc", QStringLiteral("El valor del campo Impuestos es Incorrecto")},
        {"CantidadPropuesta", "2l", QStringLiteral("El valor del campo CantidadPropuesta es Incorrecto")},
        {"IdUnidad", " ", mensajes::FaltaUnidad},
        {"PRECIO1", "doce", QStringLiteral("El valor del campo PRECIO1 es Incorrecto")},
        // Past money's range, or a power the arithmetic cannot take (its
        // error 5 was passed over and the save stored 0).
        {"PRECIO1", "9999999999999999", QStringLiteral("El valor del campo PRECIO1 es Incorrecto")},
        {"PRECIO1", "(0-8)^0,5", QStringLiteral("El valor del campo PRECIO1 es Incorrecto")},
    };
    // The form is not reloaded between cases, so wrong texts stay in the boxes already tried.
    // CampoValida looks at the box it is given, which is why the blank unit does not disturb the
    // price cases after it.
    for (const Caso &c : casos) {
        // A new script per case starts the count of messages at zero.
        ui::Script script;
        script.expectMsgBox(vb::vbOK, c.mensaje);
        QLineEdit *t = CajaDe(f, c.campo);
        t->setText(QString::fromLatin1(c.texto));
        f.CampoValida(t);
        EXPECT_TRUE(f.HayError()) << c.campo;
        ASSERT_EQ(script.msgBoxes().size(), 1u);
        // The script accepts part of a message, as other tests use it, so the whole prompt is
        // compared here.
        EXPECT_EQ(script.msgBoxes()[0].prompt, c.mensaje);
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al operador..."));
        EXPECT_EQ(script.msgBoxes()[0].icon, vb::vbInformation);
        EXPECT_EQ(t->text(), QString::fromLatin1(c.texto)) << "the box keeps what was typed";
    }
    // Rates enabled by the settings pass.
    CajaDe(f, "TasaIVA")->setText(QStringLiteral("10,5"));
    f.CampoValida(CajaDe(f, "TasaIVA"));
    // A check that passes clears the error flag left by the refused cases before it.
    EXPECT_FALSE(f.HayError());
    // Outside a save an empty description passes; an empty code does nothing.
    CajaDe(f, "descripcion")->clear();
    f.CampoValida(CajaDe(f, "descripcion"));
    EXPECT_FALSE(f.HayError());
}

TEST_F(FormArticulo, FormulaTypedInThePriceBoxBecomesItsValue)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    QLineEdit *precio = CajaDe(f, "PRECIO1");
    precio->setFocus();
    precio->clear();
    // Sent as single key presses, so the box's key filter sees every character; setText would go
    // past it.
    QTest::keyClicks(precio, QStringLiteral("(10+2)*3 #"));
    // The key filter lets the formula through and refuses "#".
    EXPECT_EQ(precio->text(), QStringLiteral("(10+2)*3 "));
    // Enter confirms the box, and the formula is replaced by its value: (10+2)*3 = 36.
    QTest::keyClick(precio, Qt::Key_Return);
    EXPECT_FALSE(f.HayError());
    EXPECT_DOUBLE_EQ(Numero(precio->text()), 36.0);

    // The box's editing keys work: select all and type over, copy, paste.
    // The desktop delivers Ctrl+letter with its control character as text.
    auto control = [&](Qt::Key tecla, char caracter) {
        // Built by hand because the text of the event matters: Ctrl+A carries character 1, Ctrl+C
        // 3 and Ctrl+V 22, the letter's place in the alphabet. A filter that looks at the text
        // alone would refuse them as invalid characters.
        QKeyEvent pulsa(QEvent::KeyPress, tecla, Qt::ControlModifier, QString(QChar(caracter)));
        QApplication::sendEvent(precio, &pulsa);
    };
    precio->setFocus();
    precio->setText(QStringLiteral("125"));
    // Placing the cursor leaves nothing selected, so the selection checked next can come from
    // Ctrl+A alone.
    precio->setCursorPosition(1);
    control(Qt::Key_A, 1);
    EXPECT_EQ(precio->selectedText(), QStringLiteral("125"));
    control(Qt::Key_C, 3);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("125"));
    // The 7 replaces the selected 125, and the paste then goes in behind it: 7125.
    QTest::keyClicks(precio, QStringLiteral("7"));
    control(Qt::Key_V, 22);
    EXPECT_EQ(precio->text(), QStringLiteral("7125"));
}

TEST_F(FormArticulo, TypingIntoAFocusedCodeBoxReplacesItsCode)
{
    // The codes are right-aligned with blanks: the focus selects the value,
    // not as many of the leading blanks as the code has letters.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    // Focus events need an active window, which the offscreen platform does not provide by itself.
    QApplication::setActiveWindow(&f);
    struct Caso {
        const char *campo, *tecleado;
    } casos[] = {{"IdUnidad", "KG"}, {"IdRubro", "8"}, {"TasaIVA", "10,5"}};
    for (const Caso &c : casos) {
        QLineEdit *t = CajaDe(f, c.campo);
        ASSERT_FALSE(t->text().trimmed().isEmpty()) << c.campo;
        // Focus goes to the description first, so that each box really receives it anew. The Tab
        // reason is given because a line edit treats focus by keyboard differently from focus by
        // mouse.
        CajaDe(f, "descripcion")->setFocus(Qt::TabFocusReason);
        t->setFocus(Qt::TabFocusReason);
        // Lets the focus change and the work it triggers finish before the keys arrive.
        QApplication::processEvents();
        ASSERT_TRUE(t->hasFocus()) << c.campo;
        QTest::keyClicks(t, QString::fromLatin1(c.tecleado));
        // Trimmed, because codes are padded with blanks; what counts is that nothing of the old
        // code is left.
        EXPECT_EQ(t->text().trimmed(), QString::fromLatin1(c.tecleado)) << c.campo;
    }
}

TEST_F(FormArticulo, SuspendedArticleOpensOnlyWhenReactivated)
{
    {
        ui::Script script;
        // The notice comes first, then the question. After No the article is not loaded and the
        // code box stays open for another code.
        script.expectMsgBox(vb::vbOK, mensajes::DadoDeBaja).expectMsgBox(vb::vbNo, mensajes::PreguntaReactivar);
        FrmEditArt &f = Abrir(QStringLiteral("103"));
        EXPECT_EQ(script.msgBoxes()[1].buttons, vb::vbYesNo);
        EXPECT_EQ(script.msgBoxes()[1].title, QStringLiteral("Aviso al operador"));
        EXPECT_TRUE(Caja(f, "descripcion").isEmpty());
        EXPECT_FALSE(f.EsModificacion());
        EXPECT_TRUE(f.txtFields(0)->isEnabled());
    }
    // Created after the block above has ended, so the two scripts do not overlap.
    ui::Script script;
    // Asked once: the save does not ask again, and the Yes is saved.
    script.expectMsgBox(vb::vbOK, mensajes::DadoDeBaja).expectMsgBox(vb::vbYes, mensajes::PreguntaReactivar);
    // The same form as before, still open after the No; the code is typed again instead of calling
    // Abrir.
    FrmEditArt &f = FrmEditArt::Instancia();
    f.txtFields(0)->setText(QStringLiteral("103"));
    f.CampoValida(f.txtFields(0));
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Yogur"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.pAceptar);
    // The Yes on its own changes the form; the save is what clears the mark in the table.
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("103") + "'").toInt(), 0);
}

TEST_F(FormArticulo, EnterValidatesTheCodeOnceLeavingDoesNotAgain)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    // The code box is locked while 101 is open. The new command opens it again, and the code it
    // proposes is then typed over.
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.show();
    QApplication::setActiveWindow(&f);
    QLineEdit *codigo = f.txtFields(0);
    codigo->setFocus();
    QApplication::processEvents();
    codigo->setText(QStringLiteral("103"));
    // One notice and one question: a second check would show them again
    // and the script would fail on the box it did not expect.
    ui::Script script;
    script.expectMsgBox(vb::vbOK, mensajes::DadoDeBaja).expectMsgBox(vb::vbNo, mensajes::PreguntaReactivar);
    // Enter is the first check of the code; the focus change below is where a second one could
    // happen.
    QTest::keyClick(codigo, Qt::Key_Return);
    // A disabled box cannot take the focus, so it is enabled by hand to make the code box lose it.
    CajaDe(f, "IdRubro")->setEnabled(true);
    CajaDe(f, "IdRubro")->setFocus();
    QApplication::processEvents();
    // Nothing pending means both answers were used, and the count of two means no other box
    // appeared.
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.msgBoxes().size(), 2u);
}

TEST_F(FormArticulo, CodeFieldLookupThroughTheListDialog)
{
    // Takes the place of the list dialog: it records the query it is given and answers at once
    // with a chosen code.
    struct Lista : lookup::DialogoLista {
        // Points to the test's own string, which has to outlive the dialog, since the dialog
        // object belongs to the form's code.
        QString *sql;
        explicit Lista(QString *s) : sql(s) {}
        lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
        {
            *sql = p.Sql;
            lookup::ResultadoLista r;
            // Padded as the tables keep it; the box is expected to show it trimmed.
            r.ValorDevuelto = QStringLiteral("   8");
            return r;
        }
    };
    QString sql;
    // A factory and not an object: a new dialog is made for each lookup. TearDown removes it.
    lookup::EstableceDialogoLista([&] { return std::make_unique<Lista>(&sql); });
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    QLineEdit *rubro = CajaDe(f, "IdRubro");
    rubro->setFocus();
    QApplication::processEvents();
    // Reaching a box that has a lookup table switches the toolbar command on, so the focus has to
    // be set before the command is given.
    EXPECT_TRUE(f.Brixel1()->CampoConTabla());
    // Command words are accepted in lower case as well.
    f.Brixel1_Click(QStringLiteral("consultar"));
    EXPECT_TRUE(sql.contains(QStringLiteral("v_ta_rubros"), Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_EQ(rubro->text(), QStringLiteral("8"));
    // Confirmed as with Enter: the related description follows.
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Lacteos"));
    // An empty code shows the dots; an unknown one is refused, with an
    // empty description beside it.
    rubro->setText(QStringLiteral("99"));
    {
        ui::Script s;
        // The refusal of an unknown code names both the code and the table it was looked for in.
        s.expectMsgBox(vb::vbOK, QStringLiteral("El código 99 no existe en Rubros."));
        f.CampoValida(rubro);
        s.verify();
    }
    EXPECT_EQ(f.lblDesc(0)->text(), QString());
    rubro->clear();
    f.CampoValida(rubro);
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("..."));
}

TEST_F(FormArticulo, EnterMovesOnAndTheLookupCommandFollowsTheBoxReached)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    QApplication::setActiveWindow(&f);
    QLineEdit *desc = CajaDe(f, "descripcion");
    desc->setFocus();
    QApplication::processEvents();
    // The starting point has no lookup; otherwise a command that is simply left on could pass for
    // one that follows the focus.
    ASSERT_FALSE(f.Brixel1()->CampoConTabla());
    // From the description through the boxes after it: each one reached
    // with Enter offers the lookup exactly when it has a table.
    int conTabla = 0;
    // The box is read from the focus at each step instead of from a fixed list, so the test does
    // not depend on which boxes come next.
    for (int paso = 0; paso < 4; ++paso) {
        auto *antes = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(antes, nullptr);
        QTest::keyClick(antes, Qt::Key_Return);
        QApplication::processEvents();
        auto *ahora = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // Stops when Enter leads out of the text boxes or does not move the focus.
        if (!ahora || ahora == antes)
            break;
        // The box's tag holds its lookup table; a blank tag means there is none.
        const bool tabla = !util::Tag(ahora).trimmed().isEmpty();
        conTabla += tabla;
        EXPECT_EQ(f.Brixel1()->CampoConTabla(), tabla) << util::DataField(ahora).toStdString();
    }
    // Without this the loop could pass having met just boxes without a table, and prove nothing
    // about the command switching on.
    EXPECT_GT(conTabla, 0) << "Enter reached no box with a lookup";
}

TEST_F(FormArticulo, SavingAChangedPriceOfAClass)
{
    // Class 2 is the second price column of the list row, so the save has to write PRECIO2.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("2"));
    CajaDe(f, "PRECIO1")->setText(QStringLiteral("200"));
    // The second entry is the currency with code 2, which the table keeps padded to four
    // characters.
    f.CmbMoneda()->setCurrentIndex(1);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.pAceptar);
    EXPECT_FALSE(f.Grabando());
    // The row's price includes VAT (21%): the net price typed is stored with it.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(), 242);
    EXPECT_EQ(Dato("SELECT IDMONEDA FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("   2"));
    // The master price belongs to another class and has to stay as it was.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 121);
    // Back to the browse state, empty.
    EXPECT_TRUE(f.txtFields(0)->isEnabled());
    // A save that succeeds ends the edit, ready for the next code.
    EXPECT_TRUE(f.txtFields(0)->text().isEmpty());
    EXPECT_TRUE(f.Brixel1()->HabilitaNuevo());
}

TEST_F(FormArticulo, SavingUnchangedKeepsTheStoredPrices)
{
    // The box shows 100 net for a stored 121. A save that wrote the box as it stands would lower
    // the price to 100, and again with each later save.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(), 121);
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 121);
}

TEST_F(FormArticulo, TextsLongerThanTheBoxesAreShownAndSavedWhole)
{
    // The box limits bound typing only: a description the quick entry
    // stored (up to 150) and a chosen picture's long path come in whole,
    // so a save neither cuts the description nor loses the picture.
    const QString larga = QStringLiteral("Descripcion larga ") + QString(120, QLatin1Char('x'));
    // Written straight to the table, because typing is held to the box's limit. The text has 18 +
    // 120 = 138 characters, between the 100 of the box and the 150 the column may hold.
    gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE MA_ARTICULOS SET Descripcion = '") + larga +
                                  QStringLiteral("' WHERE IDARTICULO = '") + Cod("101") + QLatin1Char('\''));
    // The folder name alone has 110 letters, so the whole path is longer than the description
    // box's limit of 100.
    const QString carpeta = home.file(QStringLiteral("fotos/") + QString(110, QLatin1Char('c')));
    QDir().mkpath(carpeta);
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString foto = carpeta + QStringLiteral("/foto.png");
    ASSERT_TRUE(img.save(foto));

    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(CajaDe(f, "descripcion")->text(), larga);
    {
        ui::Script script;
        // The chosen path is the scripted answer of the file dialog; no dialog is really shown.
        script.expectFileDialog(foto, QStringLiteral("Buscar Archivos"));
        f.Boton(QStringLiteral("CmdBuscar"))->click();
    }
    EXPECT_EQ(CajaDe(f, "RutaImagen")->text(), foto);

    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(), larga);
    const QString ruta = Dato("SELECT RutaImagen FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString();
    // The save does not keep the chosen path. It stores one that is named after the article, as a
    // JPEG, whatever the source was.
    EXPECT_TRUE(ruta.endsWith(QStringLiteral("101.jpg"))) << ruta.toStdString();
    // The stored path is made absolute before loading, which proves that the picture behind it
    // exists and can be read.
    EXPECT_FALSE(Rt_ImgThumbs::CargarImagen(Rt_ImgThumbs::RutaAbsoluta(ruta)).isNull());

    // Typing stays bounded by the design: a text typed over the long one
    // is cut at 100.
    FrmEditArt &g = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    QLineEdit *descripcion = CajaDe(g, "descripcion");
    EXPECT_EQ(descripcion->text(), larga);
    // The selection is replaced by the first key, so the count starts from an empty box: of 130
    // letters 100 stay.
    descripcion->selectAll();
    QTest::keyClicks(descripcion, QString(130, QLatin1Char('y')));
    EXPECT_EQ(descripcion->text(), QString(100, QLatin1Char('y')));
}

TEST_F(FormArticulo, NewArticleFromTheNewCommand)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.Brixel1_Click(QStringLiteral("nuevo"));
    EXPECT_TRUE(f.EsNuevo());
    // One more than the fixture's largest code, 104.
    EXPECT_EQ(f.txtFields(0)->text(), QStringLiteral("105"));
    // Confirming a code that does not exist yet starts the new article and locks the code, where
    // an existing one would be loaded.
    f.CampoValida(f.txtFields(0));
    EXPECT_FALSE(f.txtFields(0)->isEnabled());
    CajaDe(f, "descripcion")->setText(QStringLiteral("Manteca"));
    CajaDe(f, "IdUnidad")->setText(QStringLiteral("UD"));
    CajaDe(f, "PRECIO1")->setText(QStringLiteral("75"));
    f.ChkComanda(0)->setChecked(true);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("105") + "'").toString(), QStringLiteral("Manteca"));
    // The ticked destination is stored as a letter followed by a comma.
    EXPECT_EQ(Dato("SELECT TalleDefault FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("105") + "'").toString(), QStringLiteral("C,"));
    // The save also creates the article's row in list 1, because the form was opened with that
    // list.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("105") + "'").toDouble(), 75);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("105") + "'"), 2);
}

// Codes with letters, one beginning with 0 and a long one beside the
// fixture's numbers.
class FormArticuloCodigos : public FormArticulo {
protected:
    // SQL run on top of the shared fixture for this class of tests.
    QString FixtureArticulos() const override
    {
        // These rows do not pass through Cod, so the codes are written already right-aligned to
        // the column's 25 characters.
        return QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES "
                              "('                     A100', 'Con letras', '  UD'), "
                              "('                     0999', 'Con cero', '  UD');\n");
    }
};

TEST_F(FormArticuloCodigos, NewCodeFollowsTheLargestNumberInUse)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    // Neither A100 nor 0999 counts as a number in use. Had 0999 counted, the proposal would be
    // 1000.
    EXPECT_EQ(f.txtFields(0)->text(), QStringLiteral("105"));
    // Every digit counts, however long the code.
    for (const char *largo : {"12345678901234567", "999999999999999999999999"}) {
        // The inserted codes stay in the table, so the second one has to be larger than the first
        // for the proposal to move on.
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('") +
                                Cod(QString::fromLatin1(largo)) + QStringLiteral("', 'Largo', '  UD')"));
        f.Brixel1_Click(QStringLiteral("NUEVO"));
        // The first code has more digits than a double holds exactly, and the 24 nines are beyond
        // a 64-bit integer. The addition has to carry through every digit, and in the second case
        // it adds one.
        EXPECT_EQ(f.txtFields(0)->text(),
                  QString::fromLatin1(largo[0] == '1' ? "12345678901234568" : "1000000000000000000000000"));
    }
}

// Past 24 nines the next number fills the code's width, where codes with
// no leading blank live: it follows the largest of them that is a number
// (one with letters sorts above every number), and past 25 nines there is
// none to propose.
TEST_F(FormArticuloCodigos, NewCodeAtTheWidthOfTheCode)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    // Cod pads the code, so a short one gets leading blanks and one of 25 characters fills the
    // column.
    const auto agrega = [](const char *codigo) {
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('") +
                                Cod(QString::fromLatin1(codigo)) + QStringLiteral("', 'Ancho', '  UD')"));
    };
    // Codes of 25 beside smaller ones do not count: the number after the
    // largest smaller one is free.
    agrega("1000000000000000000000000");
    agrega("9999999999999999999999999");
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    EXPECT_EQ(f.txtFields(0)->text(), QStringLiteral("105"));

    // With 24 nines in use the next number has 25 digits, and from here on the codes of full width
    // matter.
    agrega("999999999999999999999999");
    // The highest possible number is taken out to leave room for a proposal.
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM MA_ARTICULOS WHERE IdArticulo = '9999999999999999999999999'"));
    // The largest code of full width that is a number; the two with letters added after it sort
    // higher and must be passed over, which gives ...42.
    agrega("1000000000000000000000041");
    agrega("100000000000000000000004A");
    agrega("9999999999999999999999ABC");
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    EXPECT_EQ(f.txtFields(0)->text(), QStringLiteral("1000000000000000000000042"));

    // With 25 nines in use as well, adding one would need 26 digits, so the command tells the
    // operator instead of proposing a code.
    agrega("9999999999999999999999999");
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("No queda un código numérico libre de 25 dígitos o menos"));
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    s.verify();
    // The box is left empty and open, so a code can still be typed by hand.
    EXPECT_EQ(f.txtFields(0)->text(), QString());
    EXPECT_TRUE(f.txtFields(0)->isEnabled());
}

// Codes that sort among the numbers without being one: letters after the
// digits in the same width, and widths with only codes beginning with 0.
TEST_F(FormArticuloCodigos, NewCodePassesOverCodesAmongTheNumbers)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    // Each row adds codes beside the fixture's 101 to 104. Codes with letters, a leading 0 or a
    // blank inside do not count; 99 and 7 count but are smaller than 104. " 999" is a number,
    // because blanks in front are just alignment, and so 1000 follows.
    const struct {
        std::vector<const char *> codigos;
        const char *propuesto;
    } casos[] = {
        {{"10A", "1X", "9Z"}, "105"},
        {{"1000A", "99", "7"}, "105"},
        {{"00012", "2000"}, "2001"},
        {{"0000000000000000000000001", "0500"}, "105"},
        {{"12 4", " 999"}, "1000"},
    };
    for (const auto &c : casos) {
        for (const char *codigo : c.codigos)
            gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('") +
                                    Cod(QString::fromLatin1(codigo)) + QStringLiteral("', 'Otro', '  UD')"));
        f.Brixel1_Click(QStringLiteral("NUEVO"));
        EXPECT_EQ(f.txtFields(0)->text(), QString::fromLatin1(c.propuesto)) << c.codigos.front();
        // Removes the codes of this round, which share one description, so that the next round
        // starts from the fixture again.
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM MA_ARTICULOS WHERE Descripcion = 'Otro'"));
    }
}

// More articles than one page of the article list.
class FormArticuloMuchos : public FormArticulo {
protected:
    QString FixtureArticulos() const override
    {
        // The recursive query counts from 1 to 4100 and makes the codes 1001 to 5100,
        // right-aligned to 25 characters like the other codes.
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4100) "
                              "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
                              "SELECT printf('%25d', 1000 + i), 'Articulo', '  UD' FROM n;\n");
    }
};

TEST_F(FormArticuloMuchos, ArticleListShowsOnePageAtATime)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    long total = 0, filas = 0;
    ui::Script script;
    // The function runs while the dialog is open. The grid has to be read there, because it
    // belongs to a window that closes with the dialog.
    script.expectModal(QStringLiteral("VisorGrilla"), [&](ui::ModalDialog &) {
        // The viewer is found by its title among the open windows, since the command hands back no
        // reference to it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *g = w->findChild<QvDbGrid *>(); g && w->windowTitle() == QStringLiteral("Artículos")) {
                total = g->TotalRegistros();
                // Heading rows are part of the grid's row count and are taken off.
                filas = g->MsFlexGrid->Rows() - g->MsFlexGrid->FixedRows();
            }
    });
    f.Brixel1_Click(QStringLiteral("PLANILLA"));
    // 4100 added articles and the 4 of the fixture: the total covers the whole table, although the
    // grid holds a single page.
    EXPECT_EQ(total, 4104);
    EXPECT_EQ(filas, visores::kFilasPorPagina);
}

// The database refuses one description.
class FormArticuloRechazado : public FormArticulo {
protected:
    QString FixtureArticulos() const override
    {
        // The trigger stops the update for one given description, so the failure comes from the
        // database in the middle of a save, after the form's own checks have passed.
        return QStringLiteral("CREATE TRIGGER NO_FALLA BEFORE UPDATE ON MA_ARTICULOS WHEN NEW.Descripcion = 'FALLA' "
                              "BEGIN SELECT RAISE(ABORT, 'rechazado por la base'); END;\n");
    }
};

TEST_F(FormArticuloRechazado, FailedSaveKeepsTheFormAndTellsWhy)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("2"));
    CajaDe(f, "descripcion")->setText(QStringLiteral("FALLA"));
    // The price is changed too, to show that a failure on the article row also leaves the price
    // row as it was.
    CajaDe(f, "PRECIO1")->setText(QStringLiteral("999"));
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("rechazado por la base"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.HayError());
    EXPECT_FALSE(f.pAceptar);
    // The saving flag has to be cleared on the failure path as well, or the form would go on
    // behaving as if a save were running.
    EXPECT_FALSE(f.Grabando());
    ASSERT_EQ(script.msgBoxes().size(), 1u);
    EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al Operador!"));
    // Nothing changed, the form kept.
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("FALLA"));
    // The code stays locked: the edit goes on, and the operator can correct the text and save
    // again.
    EXPECT_FALSE(f.txtFields(0)->isEnabled());
    // Still the fixture's 150 and not the 999 typed.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(), 150);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("Agua mineral 500 ml"));
}

TEST_F(FormArticulo, SaveRequiresCodeAndDescription)
{
    {
        ui::Script script;
        // The first notice comes from opening with an empty code, the second from the save.
        script.expectMsgBox(vb::vbOK, QStringLiteral("Debe seleccionar un articulo"))
            .expectMsgBox(vb::vbOK, mensajes::FaltaCodigo);
        Abrir(QString());
        FrmEditArt::Instancia().Brixel1_Click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(FrmEditArt::Instancia().pAceptar);
    }
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    // An empty description passes when the box is left and is refused by the save.
    CajaDe(f, "descripcion")->clear();
    ui::Script script;
    script.expectMsgBox(vb::vbOK, mensajes::FaltaDescripcion);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("Agua mineral 500 ml"));
}

TEST_F(FormArticulo, SaveRefusesNumberBoxesThatHoldNoNumber)
{
    // Letters in the rate or the quantity would be written as 0.
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    CajaDe(f, "TasaIVA")->setText(QStringLiteral("UD"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, mensajes::TasaFueraDeRango);
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(f.pAceptar);
        // A single message: the save stops at the first box that fails.
        EXPECT_EQ(script.msgBoxes().size(), 1u);
    }
    // The rate is put right, so the next refusal can come from the quantity alone.
    CajaDe(f, "TasaIVA")->setText(QStringLiteral("21"));
    CajaDe(f, "CantidadPropuesta")->setText(QStringLiteral("seis"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("El valor del campo CantidadPropuesta es Incorrecto"));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(f.pAceptar);
        EXPECT_EQ(script.msgBoxes().size(), 1u);
    }
    // Read from the table after both refusals: neither wrong text nor a 0 has reached it.
    EXPECT_DOUBLE_EQ(Dato("SELECT TasaIVA FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 21);
    EXPECT_DOUBLE_EQ(Dato("SELECT CantidadPropuesta FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 6);
}

TEST_F(FormArticulo, SaveRefusesNumbersTheirColumnsCannotHold)
{
    // Past money's range the save would stop with Overflow half-way.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    // One box at a time; each of the three goes into a money column.
    for (const char *campo : {"PRECIO1", "Costo", "Impuestos"}) {
        QLineEdit *t = CajaDe(f, campo);
        const QString antes = t->text();
        t->setText(QStringLiteral("9999999999999999"));
        {
            ui::Script script;
            script.expectMsgBox(vb::vbOK, QStringLiteral("El valor del campo ") + QLatin1String(campo) +
                                              QStringLiteral(" es Incorrecto"));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            EXPECT_FALSE(f.pAceptar) << campo;
            EXPECT_EQ(script.msgBoxes().size(), 1u) << campo;
        }
        EXPECT_EQ(t->text(), QStringLiteral("9999999999999999")) << "the box keeps what was typed";
        // The old value goes back so that the next round has one wrong box and the message names
        // the right field.
        t->setText(antes);
    }
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 121);
    EXPECT_DOUBLE_EQ(Dato("SELECT Costo FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 60);
}

TEST_F(FormArticulo, SaveRefusesAPriceWhoseStoredValueMoneyCannotHold)
{
    // The box holds a net price that fits; the list row keeps it with VAT,
    // which money cannot hold: the field's message, not the raw Overflow
    // report that offered to save the rest without the price.
    struct Caso {
        const char *precio;
        // With 21 % VAT, 900000000000000 becomes 1089000000000000, above the largest money value
        // of about 922337203685477. 762200000000000 becomes 922262000000000 and just fits.
        bool guardado;
    } casos[] = {{"900000000000000", false}, {"762200000000000", true}};
    for (const Caso &c : casos) {
        FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
        QLineEdit *precio = CajaDe(f, "PRECIO1");
        precio->setText(QString::fromLatin1(c.precio));
        {
            ui::Script script;
            // For the price that fits no answer is lined up, so an unexpected message fails the
            // test.
            if (!c.guardado)
                script.expectMsgBox(vb::vbOK, QStringLiteral("El valor del campo PRECIO1 es Incorrecto"));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            EXPECT_EQ(f.pAceptar, c.guardado) << c.precio;
            // The list of boxes is taken once, so the count and the text shown on failure come
            // from the same state.
            const auto cajas = script.msgBoxes();
            ASSERT_EQ(cajas.size(), c.guardado ? 0u : 1u) << c.precio << ": " << (cajas.empty() ? std::string() : cajas.front().prompt.toStdString());
        }
        if (!c.guardado) {
            EXPECT_TRUE(f.HayError()) << c.precio;
            EXPECT_EQ(precio->text(), QString::fromLatin1(c.precio)) << "the form keeps what was typed";
            // The form's own focus box is asked, not the application's, because the window is not
            // shown here.
            EXPECT_EQ(f.focusWidget(), precio) << "the price box takes the focus";
        }
        const double fila = Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble();
        // The refused price leaves the 121 of the row; the accepted one is stored with its VAT.
        EXPECT_DOUBLE_EQ(fila, c.guardado ? 762200000000000.0 * 1.21 : 121) << c.precio;
        // Closes the form so that the next case opens a new one. The references f and precio must
        // not be used after this.
        CierraFormulario();
    }
}

TEST_F(FormArticulo, DeleteAndCancelAskFirst)
{
    FrmEditArt &f = Abrir(QStringLiteral("102"));
    {
        ui::Script script;
        // Both questions are answered No, and both commands must then leave the article as it is
        // on the form.
        script.expectMsgBox(vb::vbNo, QStringLiteral("Confirma la baja de este registro?"))
            .expectMsgBox(vb::vbNo, QStringLiteral("abandonar la carga"));
        f.Brixel1_Click(QStringLiteral("BORRAR"));
        f.Brixel1_Click(QStringLiteral("CANCELAR"));
        // The second button, No, is the default, so an Enter pressed too soon deletes nothing.
        EXPECT_EQ(script.msgBoxes()[0].defaultButton, vb::vbDefaultButton2);
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Atención!"));
        EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Leche entera"));
        EXPECT_FALSE(f.EsBaja());
    }
    {
        ui::Script script;
        script.expectMsgBox(vb::vbYes, QStringLiteral("Confirma la baja"));
        f.Brixel1_Click(QStringLiteral("BORRAR"));
        // A delete marks the row as suspended and keeps it in the table.
        EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("102") + "'").toInt(), 1);
        EXPECT_TRUE(f.txtFields(0)->isEnabled());
        EXPECT_TRUE(Caja(f, "descripcion").isEmpty());
    }
    // The delete has emptied the form, so another article is opened to have something to cancel.
    Abrir(QStringLiteral("101"));
    ui::Script script;
    script.expectMsgBox(vb::vbYes, QStringLiteral("abandonar la carga"));
    f.Brixel1_Click(QStringLiteral("CANCELAR"));
    EXPECT_TRUE(Caja(f, "descripcion").isEmpty());
    EXPECT_TRUE(f.txtFields(0)->isEnabled());
}

TEST_F(FormArticulo, AfterADeleteTheNextArticleIsSavedNotSuspended)
{
    FrmEditArt &f = Abrir(QStringLiteral("102"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbYes, QStringLiteral("Confirma la baja"));
        f.Brixel1_Click(QStringLiteral("BORRAR"));
    }
    // The delete mode has to end with the delete. If it stayed on, the save below would suspend
    // 101 instead of storing its new text.
    EXPECT_FALSE(f.EsBaja());
    f.txtFields(0)->setText(QStringLiteral("101"));
    f.CampoValida(f.txtFields(0));
    CajaDe(f, "descripcion")->setText(QStringLiteral("Agua con gas"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toInt(), 0);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("Agua con gas"));
}

// The database refuses to suspend article 104.
class FormArticuloBajaRechazada : public FormArticulo {
protected:
    QString FixtureArticulos() const override
    {
        // The trigger fires just for 104 and just when the row is being suspended, so the ordinary
        // save later in the test passes. The code is trimmed because the column keeps it padded.
        return QStringLiteral("CREATE TRIGGER NO_BAJA BEFORE UPDATE ON MA_ARTICULOS WHEN NEW.Suspendido = 1 AND "
                              "trim(NEW.IdArticulo) = '104' BEGIN SELECT RAISE(ABORT, 'baja rechazada'); END;\n");
    }
};

TEST_F(FormArticuloBajaRechazada, AFailedDeleteKeepsTheArticleToSave)
{
    FrmEditArt &f = Abrir(QStringLiteral("104"));
    {
        testenv::Respondedor r; // Yes to the question, OK to the failure
        f.Brixel1_Click(QStringLiteral("BORRAR"));
        EXPECT_TRUE(f.HayError());
    }
    // After the failure the form goes back from deleting to editing, with its contents kept.
    EXPECT_TRUE(f.EsModificacion());
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Queso"));
    CajaDe(f, "descripcion")->setText(QStringLiteral("Queso duro"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("104") + "'").toString(),
              QStringLiteral("Queso duro"));
    // The later save must write the article as active and not repeat the delete that failed.
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("104") + "'").toInt(), 0);
}

TEST_F(FormArticulo, SheetReportCloseAndUnknownWords)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"));
    visores::PedidoReporte pedido;
    // A recorder takes the place of the report viewer. The previous viewer is returned and has to
    // be put back below, since the recorder refers to a local variable.
    auto anterior = visores::EstableceVisorReportes([&](const visores::PedidoReporte &p) { pedido = p; });
    // A code with a quote in it shows how the selection text is built: the quote is doubled, and
    // 22 blanks pad the three characters to 25.
    f.txtFields(0)->setText(QStringLiteral("O'1"));
    f.Brixel1_Click(QStringLiteral("REPORTE"));
    visores::EstableceVisorReportes(anterior);
    EXPECT_EQ(pedido.reporte, QStringLiteral("MA_ART5"));
    EXPECT_EQ(pedido.formulaSeleccion, QStringLiteral("{V_MA_ARTICULOS.IdArticulo} = '") + QString(22, QLatin1Char(' ')) +
                                           QStringLiteral("O''1'"));
    EXPECT_EQ(pedido.subreportes,
              (QStringList{QStringLiteral("PreciosHistoricos"), QStringLiteral("Saldos"), QStringLiteral("Lista de Precios")}));

    {
        ui::Script script;
        // The sheet opens as a modal dialog; without this answer it would have nobody to close it.
        script.expectModal(QStringLiteral("VisorGrilla"));
        f.Brixel1_Click(QStringLiteral("PLANILLA"));
    }
    // Set by hand so that the change is visible: a word the toolbar does not know still clears the
    // result of the last command.
    f.pAceptar = true;
    f.Brixel1_Click(QStringLiteral("OTRA"));
    EXPECT_FALSE(f.pAceptar);

    f.Brixel1_Click(QStringLiteral("CERRAR"));
    // The form is no longer registered, but the object lives until its deferred deletion is
    // processed, so its flag can still be read at this point.
    EXPECT_TRUE(f.pCancelar);
    EXPECT_FALSE(FrmEditArt::Existe());
    // Carries out the deletion inside the test. After it, f refers to an object that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FormArticulo, PicturePanelCommands)
{
    // The folder comes with its trailing separator, which is why file names are simply appended.
    const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto));
    QDir().mkpath(carpeta);
    QImage img(600, 300, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(carpeta + QStringLiteral("101.jpg"), "JPEG"));

    // No stored name, a full-size picture in the folder: shown, and its path taken.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(Caja(f, "RutaImagen"), carpeta + QStringLiteral("101.jpg"));
    EXPECT_FALSE(f.imglogo().isNull());
    EXPECT_FALSE(f.PicLogoImagen().isNull());

    {
        ui::Script script;
        // The description is encoded for the address: blanks become +, and the & becomes %26,
        // since it would otherwise begin another parameter.
        script.expectOpenDocument(QStringLiteral("https://www.google.com/search?q=Agua+mineral+500+%26+ml"));
        CajaDe(f, "descripcion")->setText(QStringLiteral("Agua mineral 500 & ml"));
        f.Boton(QStringLiteral("CmdGoogle"))->click();
    }
    {
        ui::Script script;
        // An empty path stands for a cancelled dialog, which must leave the picture as it is.
        script.expectFileDialog(QString(), QStringLiteral("Buscar Archivos"));
        f.Boton(QStringLiteral("CmdBuscar"))->click();
        EXPECT_EQ(Caja(f, "RutaImagen"), carpeta + QStringLiteral("101.jpg"));
    }
    // A chosen file that is no picture is told and not taken: the box and
    // the preview keep the article's picture, which a save would replace.
    {
        // The extension says JPEG but the contents are plain text, so the refusal has to come from
        // reading the file and not from its name.
        const QString texto = carpeta + QStringLiteral("notas.jpg");
        QFile t(texto);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("no soy una imagen");
        t.close();
        // Kept for comparison: the preview must still hold the same pixels after the refusal.
        const QImage antes = f.PicLogoImagen();
        ui::Script script;
        script.expectFileDialog(texto, QStringLiteral("Buscar Archivos"))
            .expectMsgBox(vb::vbOK, QStringLiteral("Invalid picture"));
        f.Boton(QStringLiteral("CmdBuscar"))->click();
        EXPECT_EQ(script.msgBoxes().size(), 1u);
        EXPECT_EQ(Caja(f, "RutaImagen"), carpeta + QStringLiteral("101.jpg"));
        EXPECT_FALSE(f.imglogo().isNull());
        EXPECT_EQ(f.PicLogoImagen(), antes);
    }
    // An empty clipboard: the failure passed over (Ignore) keeps the box.
    QApplication::clipboard()->clear();
    {
        ui::Script script;
        script.expectMsgBox(vb::vbIgnore, QStringLiteral("Invalid picture"));
        f.Boton(QStringLiteral("cmdPegar"))->click();
        EXPECT_EQ(script.msgBoxes().size(), 1u);
    }
    EXPECT_EQ(Caja(f, "RutaImagen"), carpeta + QStringLiteral("101.jpg"));
    QApplication::clipboard()->setImage(img);
    f.Boton(QStringLiteral("cmdPegar"))->click();
    // The pasted picture goes to a file of its own, and the box takes that path.
    EXPECT_EQ(Caja(f, "RutaImagen"), Rt_ImgThumbs::RutaPegado(f.CarpetaImagenes(), QStringLiteral("101")));
    // The file is written at the paste, before any save of the article.
    EXPECT_TRUE(QFile::exists(Caja(f, "RutaImagen")));

    // Makes sure there is a preview to remove; without it the check below could pass on a preview
    // that was empty all along.
    ASSERT_FALSE(f.PicLogoImagen().isNull());
    f.Boton(QStringLiteral("cmdQuitar"))->click();
    EXPECT_TRUE(Caja(f, "RutaImagen").isEmpty());
    EXPECT_TRUE(f.imglogo().isNull());
    EXPECT_TRUE(f.PicLogoImagen().isNull()) << "the preview no longer shows the removed picture";
    // The save with an empty box removes the picture files.
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    // Removing the picture from the panel does not touch the files; the save does.
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("101.jpg")));
}

TEST_F(FormArticulo, LayoutScreenshot)
{
    const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto));
    QDir().mkpath(carpeta);
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // The picture is put in place before the form opens, so that the panel is filled when the
    // screenshot is taken.
    ASSERT_TRUE(img.save(carpeta + QStringLiteral("101.jpg"), "JPEG"));
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    // Lets the layout and the painting finish before sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(f.size(), QSize(684, 341));
    EXPECT_EQ(f.PicLogo()->geometry(), QRect(480, 16, 201, 169));
    // Every toolbar caption whole ("Consultar" showed as "Con...tar"), the
    // toolbar left of the picture panel.
    for (const QToolButton *b : f.Brixel1()->findChildren<QToolButton *>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // Compares the toolbar's last pixel column with the panel's first, so the two may meet but not
    // overlap.
    EXPECT_LE(f.Brixel1()->geometry().right(), f.PicLogo()->x());
    // Each label ends before its box.
    for (const QLabel *l : f.findChildren<QLabel *>(QStringLiteral("Label1"))) {
        // The width is measured from the text, because a label's own rectangle may be wider or
        // narrower than what it shows.
        const QRect texto(l->pos(), QSize(l->fontMetrics().horizontalAdvance(l->text()), l->height()));
        // The text's rectangle gets 3 more pixels on the right, so a label that ends right at its
        // box counts as touching it. Boxes hidden in the form are passed over.
        for (const QLineEdit *t : f.findChildren<QLineEdit *>())
            if (t->isVisibleTo(&f) && t->geometry().intersects(QRect(texto.topLeft(), texto.size() + QSize(3, 0))))
                ADD_FAILURE() << l->text().toStdString() << " touches its box";
    }
    // The environment variable chooses the folder for the picture; without it the current
    // directory is used. The folder has to exist, as the save does not create it.
    const QString destino = qEnvironmentVariable("QV_SCREENSHOT_DIR", QDir::currentPath());
    EXPECT_TRUE(f.grab().save(destino + QStringLiteral("/frmeditart.png")));
}

} // namespace
