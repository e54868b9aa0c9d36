// Option menus, check lists and text-file lists shown in the real list
// dialog with a scripted operator.
#include "BaseConsultas.h"

#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/util/Cp1252.h"
#include "platform/vb/Constants.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <limits>

namespace {

// A cast to a reference throws std::bad_cast when another dialog comes up, so a wrong dialog
// cannot go on as a null pointer.
Lib_FrmCons3 &Dialogo(ui::ModalDialog &d)
{
    return dynamic_cast<Lib_FrmCons3 &>(d);
}

// Collects the row texts in the order shown. The list counts from 1, so the loop includes the last
// index.
QStringList Textos(Lib_FrmCons3 &f)
{
    QStringList out;
    for (int i = 1; i <= f.ListView1->ListItemCount(); ++i)
        out << f.ListView1->ListItems(i).Text();
    return out;
}

// Shared by the menu test and the width test. The longest entry has 7 characters, fewer than the
// 17 of the title used with it, so the title decides the width.
const QStringList kClases{QStringLiteral("Costo"),   QStringLiteral("Precio1"), QStringLiteral("Precio2"),
                          QStringLiteral("Precio3"), QStringLiteral("Precio4"), QStringLiteral("Precio5"),
                          QStringLiteral("Precio6"), QStringLiteral("Precio7"), QStringLiteral("Precio8")};

} // namespace

// Runs the option lists with the real dialog in place of whatever factory was set before, and puts
// that factory back afterwards.
class Opciones : public BaseConsultas {
protected:
    void SetUp() override
    {
        BaseConsultas::SetUp();
        // The setter hands back the factory it replaces. It has to run before the real dialogs are
        // installed, or TearDown would restore those instead of the earlier one.
        anterior_ = lookup::EstableceDialogoOpciones({});
        lookup::InstalaDialogosConsulta();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base class takes down its own part.
        lookup::EstableceDialogoOpciones(anterior_);
        BaseConsultas::TearDown();
    }
    // Writes the bytes as given, with no text mode, so each test decides code page and line ends
    // itself. The file is closed on return, before the lookup opens it.
    QString Archivo(const QString &nombre, const QByteArray &bytes)
    {
        const QString ruta = home.file(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return ruta;
    }
    lookup::FabricaDialogoOpciones anterior_;
};

TEST_F(Opciones, MenuDeClasesDePreciosEligeYCancelaSinTocarLaConsulta)
{
    // What the last lookup left stays for its caller.
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->ValorDevuelto = QStringLiteral("   2");
    gClsCons3->CmpsDevueltos << QStringLiteral("Descripcion");

    ui::Script script;
    // The answer is queued before the call, because MenuOpciones does not return until the dialog
    // closes. The handler plays the operator while it is open, and each opening needs its own
    // expectation.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Clases de Precios"));
        EXPECT_TRUE(f.CmdNueva->isHidden());
        EXPECT_EQ(f.ListView1->ColumnHeaderCount(), 1);
        EXPECT_EQ(f.ListView1->ColumnHeaderText(1), QStringLiteral("Clases de Precios"));
        EXPECT_FALSE(f.ListView1->CheckBoxes());
        // Listed as given, not sorted; the title is the longest text: 17 x 120.
        EXPECT_EQ(Textos(f), kClases);
        EXPECT_EQ(f.Width(), 2040);
        // Typed in lower case, the text still selects Precio3, and the row is returned with its
        // own spelling.
        QTest::keyClicks(f.CmbSearch[0]->lineEdit(), QStringLiteral("precio3"));
        EXPECT_EQ(f.ListView1->SelectedItem().Text(), QStringLiteral("Precio3"));
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->MenuOpciones(QStringLiteral("Clases de Precios"), kClases), QStringLiteral("Precio3"));

    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
        // Row 2 is selected when Escape comes, so the empty result shows that a selection counts
        // only when it is accepted.
        QTest::keyClick(f.ListView1, Qt::Key_Escape);
    });
    EXPECT_EQ(gClsCons3->MenuOpciones(QStringLiteral("Clases de Precios"), kClases), QString());

    // The chosen text travels in the return value alone. These three members still hold what was
    // put in at the start, after one accepted menu and one cancelled.
    EXPECT_EQ(gClsCons3->CampoDevuelto, QStringLiteral("IdRubro"));
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QStringLiteral("   2"));
    EXPECT_EQ(gClsCons3->CmpsDevueltos, QStringList{QStringLiteral("Descripcion")});
    // A plain menu must not leave the check-list mode on for the next lookup.
    EXPECT_FALSE(gClsCons3->Checks);
}

TEST_F(Opciones, UnaSolaOpcionSeListaYUnTituloLargoOcupaLaPantalla)
{
    // 300 characters at 120 twips are 36000 twips, or 2400 pixels at 15 twips each. A screen
    // narrower than that sets the limit: 1280 pixels give 19200 twips.
    const QString largo(300, QLatin1Char('T'));
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        // A single option is still offered in the dialog and not taken by itself.
        EXPECT_EQ(Textos(f), QStringList{QStringLiteral("Unica")});
        // A widget may have no screen of its own, in which case the primary one is measured.
        const QScreen *s = f.screen() ? f.screen() : QGuiApplication::primaryScreen();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(f.Width(), s->geometry().width() * 15);
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->MenuOpciones(largo, {QStringLiteral("Unica")}), QStringLiteral("Unica"));
}

TEST_F(Opciones, ListaDeMarcasMuestraLasMarcadasYDevuelveLasConfirmadas)
{
    // The first character of each option is its tick and the rest is the text shown: 1 ticks
    // Norte, 0 leaves Sur unticked.
    const QStringList opciones{QStringLiteral("1Norte"), QStringLiteral("0Sur"), QStringLiteral("xEste")};
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        EXPECT_TRUE(f.ListView1->CheckBoxes());
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sur"), QStringLiteral("Este")}));
        EXPECT_TRUE(f.ListView1->ListItems(1).Checked());
        EXPECT_FALSE(f.ListView1->ListItems(2).Checked());
        // A flag that is not a digit shows the option unticked.
        EXPECT_FALSE(f.ListView1->ListItems(3).Checked());
        // Sur is ticked by the operator, so the result has to come from the state of the rows on
        // accepting and not from the flags passed in.
        f.ListView1->ListItems(2).setChecked(true);
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->CheckOpciones(QStringLiteral("Zonas"), nullptr, opciones), QString());
    // The returned text is empty even when the list is accepted; the answer is in Valores. The
    // ASSERT guards the dereference that follows.
    ASSERT_TRUE(gClsCons3->Valores.has_value());
    EXPECT_EQ(*gClsCons3->Valores, (QVariantList{QStringLiteral("Norte"), QStringLiteral("Sur")}));

    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) { Dialogo(d).CmdCancelar->click(); });
    EXPECT_EQ(gClsCons3->CheckOpciones(QStringLiteral("Zonas"), nullptr, opciones), QString());
    // Cancelling clears the two values that the first round left. An empty optional thus tells a
    // cancelled list from a confirmed one, which the returned text cannot do.
    EXPECT_FALSE(gClsCons3->Valores.has_value());
}

TEST_F(Opciones, LineasDeUnArchivoEnSuOrden)
{
    // Windows-1252, CR LF, the last line without its line end.
    const QString ruta = Archivo(QStringLiteral("zonas.txt"), util::ToCp1252(QStringLiteral("Córdoba\r\nSan Juan\r\nNeuquén")));
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Córdoba"), QStringLiteral("San Juan"), QStringLiteral("Neuquén")}));
        // The third row comes from the line without an ending, so choosing it shows that the last
        // line is neither lost nor shortened.
        f.ListView1->setSelectedItem(f.ListView1->ListItems(3));
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), ruta), QStringLiteral("Neuquén"));

    // A path in double quotes is read too.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 3);
        f.CmdCancelar->click();
    });
    EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), QLatin1Char('"') + ruta + QLatin1Char('"')), QString());

    // So is one written the suite's way, with backslashes.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 3);
        f.CmdCancelar->click();
    });
    // The path is copied first because replace changes the string in place. Only the three rows
    // matter here; they show that the file was found.
    gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), QString(ruta).replace(QLatin1Char('/'), QLatin1Char('\\')));

    // Saved by an editor as UTF-8 with its mark, LF alone: read as UTF-8,
    // the mark not taken for part of the first line.
    const QString utf8 = Archivo(QStringLiteral("zonas-utf8.txt"),
                                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("Córdoba\nNeuquén\n").toUtf8());
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        // Two rows and not three: the LF at the end of the last line starts no empty row.
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Córdoba"), QStringLiteral("Neuquén")}));
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), utf8), QStringLiteral("Córdoba"));

    // Saved as UTF-8 without the mark (what today's editors do): UTF-8 too;
    // a Windows-1252 list with a byte that is no UTF-8 stays Windows-1252.
    const QString sinMarca = Archivo(QStringLiteral("zonas-utf8-sin-marca.txt"), QStringLiteral("Córdoba\r\nNeuquén\r\n").toUtf8());
    // In this file ó is the byte F3 followed by the letter r, which is not valid UTF-8, so the
    // whole text is taken as Windows-1252 and ½ comes out right too.
    const QString ansi = Archivo(QStringLiteral("zonas-1252.txt"), util::ToCp1252(QStringLiteral("Córdoba\r\nNeuquén ½\r\n")));
    for (const auto &[ruta, segunda] : {std::pair{sinMarca, QStringLiteral("Neuquén")}, std::pair{ansi, QStringLiteral("Neuquén ½")}}) {
        SCOPED_TRACE(ruta.toStdString());
        // A named copy, since a structured binding cannot be captured by a lambda before C++20.
        // The lambda takes it by value.
        const QString esperada = segunda;
        script.expectModal(QStringLiteral("Lib_FrmCons3"), [esperada](ui::ModalDialog &d) {
            Lib_FrmCons3 &f = Dialogo(d);
            EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Córdoba"), esperada}));
            f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
            f.CmdAceptar->click();
        });
        EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), ruta), esperada);
    }

    // An empty file still opens the dialog, with no rows. Accepting with nothing to select gives
    // an empty text.
    const QString vacio = Archivo(QStringLiteral("vacio.txt"), QByteArray());
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        f.CmdAceptar->click();
    });
    EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), vacio), QString());
}

// A file that is no list, one line of millions of characters: its width in
// twips is past the integers, and the dialog is as wide as can be (then the
// screen) instead of a width the conversion made up.
TEST_F(Opciones, UnaLineaEnormeEsLaMasAncha)
{
    // The title has 17 characters, and 17 x 120 = 2040.
    EXPECT_EQ(lookup::AnchoOpciones(QStringLiteral("Clases de Precios"), kClases), 2040);
    // The smallest length whose width no longer fits an int: 2147483647 / 120 = 17895697, plus 1
    // gives 17895698 characters, and times 120 that is 2147483760, which is 113 too many.
    const qsizetype enorme = std::numeric_limits<int>::max() / 120 + 1;
    EXPECT_EQ(lookup::AnchoOpciones(QStringLiteral("Zonas"), {QStringLiteral("Corta"), QString(enorme, QLatin1Char('x'))}),
              std::numeric_limits<int>::max());
    // The same limit holds when the title is the long text and there are no options.
    EXPECT_EQ(lookup::AnchoOpciones(QString(enorme, QLatin1Char('T')), {}), std::numeric_limits<int>::max());
}

TEST_F(Opciones, ArchivoQueNoExisteSeAvisaSinLista)
{
    const QString ruta = home.file(QStringLiteral("no-esta.txt"));
    ui::Script script;
    // The text is matched together with the path, and no list dialog is scripted, because the call
    // has to end at the message.
    script.expectMsgBox(vb::vbOK, QStringLiteral("No existe el archivo ") + ruta + QStringLiteral(" que desea consultar consulta "));
    EXPECT_EQ(gClsCons3->ConsultaDesdeArchivo(QStringLiteral("Zonas"), ruta), QString());
    EXPECT_EQ(script.msgBoxes().at(0).buttons, vb::vbOKOnly);
}
