// The controls object (bound controls by DataField, focus and keys), the
// open-file dialog object and the date picker, on real widgets offscreen.
#include "platform/ui/Script.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilDialogo.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "tests/support/ZonaHoraria.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

using util::UtilControles;

// A form with a control array that has gaps, as the edit forms have.
struct Formulario {
    // Parent of the widgets below, which Qt deletes along with it. The other members are plain
    // pointers that own nothing and are valid only as long as the form is.
    QWidget form;
    // Position and Index differ: positions 0 to 4 hold the Index values 0, 1, 2, 5 and 19. The
    // tests subscript by position, so txtFields[4] is the box with Index 19.
    std::vector<QLineEdit *> txtFields;
    QCheckBox *exento = nullptr;
    QLabel *etiqueta = nullptr;

    Formulario()
    {
        const std::pair<int, const char *> campos[] = {{0, "IdArticulo"}, {1, "descripcion"}, {2, "PRECIO1"},
                                                       {5, "IdUnidad"}, {19, "RutaImagen"}};
        for (auto [i, campo] : campos) {
            auto *t = new QLineEdit(&form);
            util::SetDataField(t, QString::fromLatin1(campo));
            util::SetIndex(t, i);
            txtFields.push_back(t);
        }
        exento = new QCheckBox(QStringLiteral("Exento de IVA"), &form);
        util::SetDataField(exento, QStringLiteral("Exento"));
        etiqueta = new QLabel(QStringLiteral("..."), &form);
        util::SetDataField(etiqueta, QStringLiteral("IdRubro"));
    }
};

// The smallest row source CargarControles reads: one current row.
struct Fila {
    // Column names and values in row order. Tests change an entry in place and load again, since
    // Fields() looks at this vector rather than at a copy.
    std::vector<std::pair<QString, QVariant>> cols;
    struct Campo {
        QVariant v;
        QVariant Value() const { return v; }
    };
    // A view holding a pointer to its row, so it must not outlive the Fila that made it.
    struct Campos {
        const Fila *f;
        int IndexOf(const QString &n) const
        {
            for (std::size_t i = 0; i < f->cols.size(); ++i)
                if (f->cols[i].first.compare(n, Qt::CaseInsensitive) == 0)
                    return int(i);
            return -1;
        }
        // Needs a name that IndexOf finds: the position is used unchecked, and the -1 for an
        // unknown column is no valid subscript.
        Campo Item(const QString &n) const { return {f->cols[std::size_t(IndexOf(n))].second}; }
    };
    bool eof = false;
    // Bof is fixed at false, so the eof flag alone decides whether there is a current row.
    bool Eof() const { return eof; }
    bool Bof() const { return false; }
    Campos Fields() const { return {this}; }
};

TEST(UtilControles, IndiceCampoGivesTheControlsOwnIndexIgnoringCase)
{
    Formulario f;
    // The box sits at position 4, yet 19 comes back: the result is the Index set on the control.
    // Control goes the other way, from 19 to that same box, and gives null for 6, which falls in a
    // gap.
    EXPECT_EQ(UtilControles::IndiceCampo(QStringLiteral("rutaimagen"), f.txtFields), 19);
    EXPECT_EQ(UtilControles::IndiceCampo(QStringLiteral("IDUNIDAD"), f.txtFields), 5);
    EXPECT_EQ(UtilControles::IndiceCampo(QStringLiteral("Costo"), f.txtFields), -1);
    EXPECT_EQ(UtilControles::Control(f.txtFields, 19), f.txtFields[4]);
    EXPECT_EQ(UtilControles::Control(f.txtFields, 6), nullptr);

    // Without an Index the place in the array counts.
    std::vector<QLineEdit *> plain{new QLineEdit(&f.form), new QLineEdit(&f.form)};
    // Neither box is given an Index and just the second has a field, so the 1 below can come only
    // from its position.
    util::SetDataField(plain[1], QStringLiteral("B"));
    EXPECT_EQ(UtilControles::IndiceCampo(QStringLiteral("b"), plain), 1);
}

TEST(UtilControles, CargarControlesFillsMatchingColumnsAndLeavesTheRest)
{
    Formulario f;
    // This box is bound to RutaImagen, a column the row does not have, so its text must survive
    // the load.
    f.txtFields[4]->setText(QStringLiteral("kept"));
    Fila row;
    // The names differ in case from the bound fields on purpose, and the leading blanks belong to
    // the values: they must reach the boxes untrimmed.
    row.cols = {{QStringLiteral("IDARTICULO"), QStringLiteral("                      123")},
                {QStringLiteral("Descripcion"), QVariant()},
                {QStringLiteral("Precio1"), 12.5},
                {QStringLiteral("IdUnidad"), QStringLiteral("   1")}};
    // Some text has to be there beforehand, or a load that skipped the null column would look the
    // same as one that cleared the box.
    f.txtFields[1]->setText(QStringLiteral("old"));
    UtilControles::CargarControles(f.txtFields, row);
    EXPECT_EQ(f.txtFields[0]->text(), QStringLiteral("                      123"));
    EXPECT_EQ(f.txtFields[1]->text(), QString()) << "Null shows as empty";
    EXPECT_EQ(f.txtFields[2]->text(), QStringLiteral("12.5"));
    EXPECT_EQ(f.txtFields[3]->text(), QStringLiteral("   1"));
    EXPECT_EQ(f.txtFields[4]->text(), QStringLiteral("kept")) << "a column the row lacks";

    // Round doubles show in full, as a price box reads them back.
    for (const auto &[valor, texto] : {std::pair{400000.0, "400000"}, {1000000.0, "1000000"},
                                       {1223.17, "1223.17"}, {-5e6, "-5000000"}}) {
        // Entry 2 is Precio1. The values are picked because a general number format may turn
        // 1000000 into 1e+06, which is not what a price box should show.
        row.cols[2].second = valor;
        UtilControles::CargarControles(f.txtFields, row);
        EXPECT_EQ(f.txtFields[2]->text(), QLatin1String(texto)) << valor;
    }

    row.eof = true;
    // A new value is put in the row so that a load ignoring eof would show 999 instead of the
    // earlier text.
    row.cols[0].second = QStringLiteral("999");
    UtilControles::CargarControles(f.txtFields, row);
    EXPECT_EQ(f.txtFields[0]->text(), QStringLiteral("                      123")) << "no current row";
}

TEST(UtilControles, MostrarValorTicksCheckBoxesByTruth)
{
    QCheckBox c;
    c.setCheckable(true);
    // Expected states alternate, starting from an unticked box, so each case has to change the box
    // and none passes by leaving it alone. Any nonzero number ticks, including the -1 that VB uses
    // for True, and a null value unticks.
    const std::pair<QVariant, bool> cases[] = {{true, true}, {false, false}, {1, true},  {0, false},
                                               {-1, true},   {QVariant(), false}, {QStringLiteral("1"), true}};
    for (const auto &[v, on] : cases) {
        util::MostrarValor(&c, v);
        EXPECT_EQ(c.isChecked(), on) << v.toString().toStdString();
    }
}

TEST(UtilControles, LimpiarControlesModeOneClearsTextBoxesOnly)
{
    Formulario f;
    for (auto *t : f.txtFields)
        t->setText(QStringLiteral("x"));
    f.exento->setChecked(true);
    // Has no DataField, which is what keeps its text from being cleared. The form owns it.
    auto *suelto = new QLineEdit(QStringLiteral("unbound"), &f.form);

    UtilControles::LimpiarControles(&f.form, 1);
    for (auto *t : f.txtFields)
        EXPECT_TRUE(t->text().isEmpty());
    EXPECT_TRUE(f.exento->isChecked());
    EXPECT_EQ(f.etiqueta->text(), QStringLiteral("...")) << "labels are not bound input";
    EXPECT_EQ(suelto->text(), QStringLiteral("unbound"));

    // Mode 0 reaches the check box that mode 1 left ticked.
    UtilControles::LimpiarControles(&f.form, 0);
    EXPECT_FALSE(f.exento->isChecked());
}

TEST(UtilControles, FocusMovesOnEnterToTheNextEnabledBox)
{
    Formulario f;
    f.txtFields[1]->setEnabled(false);
    // Focus is reported only within an active window, so the form is shown and activated before
    // any focus call, even offscreen.
    f.form.show();
    QApplication::setActiveWindow(&f.form);

    UtilControles::EnfocarControl(f.txtFields[0]);
    f.txtFields[0]->setText(QStringLiteral("abc"));
    // Called again because the selection covers the text present at the time of the call, and
    // "abc" was set after the first one.
    UtilControles::EnfocarControl(f.txtFields[0]);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[0]);
    EXPECT_EQ(f.txtFields[0]->selectedText(), QStringLiteral("abc"));

    UtilControles::AvanzarFoco(vb::vbKeyA, f.txtFields[0]);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[0]) << "only a confirming key moves on";
    // Box 1 was disabled above, so Return goes from position 0 straight to position 2.
    UtilControles::AvanzarFoco(vb::vbKeyReturn, f.txtFields[0]);
    EXPECT_EQ(QApplication::focusWidget(), f.txtFields[2]) << "the disabled box is passed over";

    // The key is passed by reference. Return (13) comes back as 0, meaning it has been used up,
    // while an ordinary letter comes back unchanged.
    int key = 13;
    UtilControles::FiltrarTecla(f.txtFields[2], key);
    EXPECT_EQ(key, 0);
    key = 'a';
    UtilControles::FiltrarTecla(f.txtFields[2], key);
    EXPECT_EQ(key, 'a');
}

TEST(UtilControles, BuscarEnComboFindsTheWholeTextIgnoringCase)
{
    QComboBox combo;
    // "Dol" stands after "Dolar" so that a search by prefix would stop at 1 instead of reaching
    // the exact entry at 2.
    combo.addItems({QStringLiteral("Pesos"), QStringLiteral("Dolar"), QStringLiteral("Dol")});
    EXPECT_EQ(UtilControles::BuscarEnCombo(QStringLiteral("DOLAR"), combo), 1);
    EXPECT_EQ(UtilControles::BuscarEnCombo(QStringLiteral("Dol"), combo), 2);
    EXPECT_EQ(UtilControles::BuscarEnCombo(QStringLiteral("Euro"), combo), -1);
}

TEST(UtilDialogo, ShowOpenHandsBackTheChosenPathAndItsRequest)
{
    QTemporaryDir dir;
    const QString existe = dir.filePath(QStringLiteral("a.jpg"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. The dialog object checks that the path exists, so it has to be on disk.
    QFile(existe).open(QIODevice::WriteOnly);

    util::UtilDialogo d;
    d.Filter = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Jpg");
    d.DialogTitle = QStringLiteral("Buscar Archivos");
    d.ArchivoDebeExistir = true;
    {
        // A script per block keeps shown().at(0) pointing at that block's dialog. The dialog
        // object itself is shared, so its FileName carries over from one block to the next.
        ui::Script s;
        s.expectFileDialog(existe, QStringLiteral("Buscar Archivos"));
        d.ShowOpen();
        EXPECT_EQ(d.FileName, existe);
        EXPECT_EQ(s.shown().at(0).file.filter, d.Filter);
        // The test never sets an index, so 1 is the default: filters count from one.
        EXPECT_EQ(s.shown().at(0).file.filterIndex, 1);
    }
    {
        ui::Script s;
        // This path was never created. With ArchivoDebeExistir set, FileName is emptied rather
        // than left at the path chosen in the block before.
        s.expectFileDialog(dir.filePath(QStringLiteral("no.jpg")));
        d.ShowOpen();
        EXPECT_EQ(d.FileName, QString()) << "a file that does not exist is not taken";
    }
    {
        ui::Script s;
        s.expectFileDialog(QString());
        d.ShowOpen();
        EXPECT_EQ(d.FileName, QString());
    }
}

TEST(UtilTexto, ElegirFechaKeepsTheTextWhenCancelledOrInvalid)
{
    // Passed by reference and rewritten only on a valid choice, so the first two blocks must leave
    // it exactly as it is.
    QString fecha = QStringLiteral("15/03/2024");
    {
        ui::Script s;
        s.expectInputBox(QString());
        util::UtilTexto::ElegirFecha(fecha);
        EXPECT_EQ(s.shown().at(0).defaultText, QStringLiteral("15/03/2024")) << "the text's date is offered";
    }
    EXPECT_EQ(fecha, QStringLiteral("15/03/2024"));
    {
        ui::Script s;
        s.expectInputBox(QStringLiteral("no es fecha"));
        util::UtilTexto::ElegirFecha(fecha);
    }
    EXPECT_EQ(fecha, QStringLiteral("15/03/2024"));
    {
        ui::Script s;
        // Days and months of one digit are accepted, and the result is written back padded:
        // 2/1/2025 becomes 02/01/2025.
        s.expectInputBox(QStringLiteral("2/1/2025"));
        util::UtilTexto::ElegirFecha(fecha);
    }
    EXPECT_EQ(fecha, QStringLiteral("02/01/2025"));
}

// The day a daylight-saving change skips its midnight (as in Chile) is
// offered and chosen like any other.
TEST(UtilTexto, ElegirFechaOnTheDayTheClocksSkipMidnight)
{
    // Declared first, so the zone is in force for the whole test, both for reading the text and
    // for writing it back.
    testenv::ZonaQueSaltaMedianoche zona;
    // On this date 00:00 does not exist in the zone. Code that turned the day into a local
    // midnight could get an invalid or shifted time, and so lose the date or offer another one.
    QString fecha = QStringLiteral("03/09/2023");
    {
        ui::Script s;
        s.expectInputBox(QString());
        util::UtilTexto::ElegirFecha(fecha);
        EXPECT_EQ(s.shown().at(0).defaultText, QStringLiteral("03/09/2023"));
    }
    // Starts from a different day, so that finding 03/09/2023 at the end proves the choice was
    // taken and not merely the old text kept.
    fecha = QStringLiteral("01/01/2023");
    {
        ui::Script s;
        s.expectInputBox(QStringLiteral("3/9/2023"));
        util::UtilTexto::ElegirFecha(fecha);
    }
    EXPECT_EQ(fecha, QStringLiteral("03/09/2023"));
}

} // namespace
