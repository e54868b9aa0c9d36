#include "startup/forms/ConfigFormWidgets.h"

#include "startup/ConfigForm.h"
#include "data/DB_Dll.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Twips.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace configform {

namespace {

// The stored places are twips, as the forms' own.
using ctl::kTwipsPorPixel;

ReconoceGrilla &reconoceGrilla()
{
    static ReconoceGrilla f;
    return f;
}

const QString kTextBox = QStringLiteral("TextBox");
const QString kCheckBox = QStringLiteral("CheckBox");
const QString kOptionButton = QStringLiteral("OptionButton");
const QString kComboBox = QStringLiteral("ComboBox");
const QString kListBox = QStringLiteral("ListBox");
const QString kListView = QStringLiteral("ListView");
const QString kQvDbGrid = QStringLiteral("QvDbGrid");

struct Control {
    QWidget *w = nullptr;
    QString tipo;
    std::unique_ptr<GrillaConfigurable> grilla;
};

bool Iguales(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString TipoDe(QWidget *w, std::unique_ptr<GrillaConfigurable> &grilla)
{
    if (reconoceGrilla()) {
        grilla = reconoceGrilla()(w);
        if (grilla)
            return kQvDbGrid;
    }
    if (qobject_cast<QCheckBox *>(w))
        return kCheckBox;
    if (qobject_cast<QRadioButton *>(w))
        return kOptionButton;
    if (qobject_cast<QComboBox *>(w))
        return kComboBox;
    if (qobject_cast<ctl::ListView *>(w))
        return kListView;
    if (qobject_cast<QListWidget *>(w))
        return kListBox;
    if (qobject_cast<QLineEdit *>(w))
        return kTextBox;
    return QString();
}

// The form's controls in creation order; Qt's own inner widgets and the
// insides of a recognised control are left out.
void Recorre(QWidget *padre, std::vector<Control> &controles)
{
    for (QObject *o : padre->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        Control c;
        c.tipo = TipoDe(w, c.grilla);
        if (c.tipo.isEmpty()) {
            Recorre(w, controles);
            continue;
        }
        if (w->objectName().isEmpty())
            continue;
        c.w = w;
        controles.push_back(std::move(c));
    }
}

std::vector<Control> Controles(QWidget *form)
{
    std::vector<Control> v;
    Recorre(form, v);
    return v;
}

QString Verdad(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

int ValorCasilla(Qt::CheckState s)
{
    switch (s) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The index of a control array member as its data field, else the fallback.
QString CampoOIndice(const QWidget *w, const QString &siNoEsMatriz)
{
    const int i = util::Index(w);
    return i >= 0 ? QString::number(i) : siNoEsMatriz;
}

bool TextBoxSeGuarda(const QWidget *w)
{
    if (!Iguales(w->objectName(), QStringLiteral("Txtfields")) || util::Index(w) != 0)
        return true;
    const QString df = util::DataField(w);
    return !util::UtilTexto::EstaEnLista(df, QStringLiteral("Codigo"), QStringLiteral("Cuenta"))
        && !util::UtilTexto::EstaEnLista(df.left(2), QStringLiteral("ID"));
}

// The saved rows of one control, in the order they are written.
void FilasDe(const Control &c, bool lista, std::vector<Fila> &filas)
{
    QWidget *w = c.w;
    const QString nombre = w->objectName();
    auto agrega = [&](const QString &propiedad, const QString &datafield, const QString &valor) {
        filas.push_back(Fila{c.tipo, nombre, propiedad, datafield, valor});
    };
    if (c.tipo == kTextBox) {
        if (TextBoxSeGuarda(w))
            agrega(QStringLiteral("Text"), util::DataField(w), static_cast<QLineEdit *>(w)->text());
    } else if (c.tipo == kCheckBox) {
        agrega(QStringLiteral("Value"), CampoOIndice(w, util::DataField(w)),
               QString::number(ValorCasilla(static_cast<QCheckBox *>(w)->checkState())));
    } else if (c.tipo == kOptionButton) {
        agrega(QStringLiteral("Value"), CampoOIndice(w, nombre), Verdad(static_cast<QRadioButton *>(w)->isChecked()));
    } else if (c.tipo == kComboBox) {
        agrega(QStringLiteral("ListIndex"), util::DataField(w),
               QString::number(static_cast<QComboBox *>(w)->currentIndex()));
    } else if (c.tipo == kListBox) {
        if (!lista)
            return;
        auto *l = static_cast<QListWidget *>(w);
        for (int i = 0; i < l->count(); ++i) {
            agrega(QStringLiteral("List"), util::DataField(w), l->item(i)->text());
            agrega(QStringLiteral("Selected"), util::DataField(w), Verdad(l->item(i)->isSelected()));
        }
    } else if (c.tipo == kListView) {
        auto *lv = static_cast<ctl::ListView *>(w);
        for (int i = 1; i <= lv->ColumnHeaderCount(); ++i)
            agrega(QStringLiteral("ColWidth"), lv->ColumnHeaderText(i), QString::number(lv->ColumnHeaderWidth(i)));
        for (int i = 1; i <= lv->ColumnHeaderCount(); ++i)
            agrega(QStringLiteral("ColPosition"), lv->ColumnHeaderText(i),
                   QString::number(lv->header()->visualIndex(i - 1) + 1));
    } else if (c.tipo == kQvDbGrid) {
        agrega(QStringLiteral("PageSize"), QString(), QString::number(c.grilla->PageSize()));
        agrega(QStringLiteral("CamposSel"), QString(), c.grilla->CamposSel());
        ctl::FlexGrid *g = c.grilla->MsFlexGrid();
        const int cols = g ? g->Cols() : 0;
        for (int i = 0; i < cols; ++i)
            agrega(QStringLiteral("ColWidth"), QString(), i == cols - 1 ? QStringLiteral("0") : QString::number(g->ColWidth(i)));
    }
}

// A column header as the saved rows' data field compares: cut to the
// column, letter case and trailing blanks ignored.
QString ClaveDeTitulo(const QString &titulo)
{
    QString t = util::UtilTexto::CortaTexto(titulo, configform::kLargoCampo);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t.toCaseFolded();
}

long Numero(const QString &texto)
{
    const double v = data::Val(texto);
    return std::isfinite(v) ? long(v) : 0;
}

struct Lector {
    QString form;
    QString usuario;
    QStringList operator()(const QString &tipo, const QString &nombre, const QString &datafield,
                           const QString &propiedad) const
    {
        return LeeValores(form, usuario, tipo, nombre, datafield, propiedad);
    }
};

void Restaura(const Control &c, const Lector &lee)
{
    QWidget *w = c.w;
    const QString nombre = w->objectName();
    if (c.tipo == kTextBox) {
        const QStringList v = lee(c.tipo, nombre, util::DataField(w), QStringLiteral("Text"));
        if (!v.isEmpty())
            static_cast<QLineEdit *>(w)->setText(v.first().trimmed());
    } else if (c.tipo == kCheckBox) {
        const QStringList v = lee(c.tipo, nombre, CampoOIndice(w, util::DataField(w)), QStringLiteral("Value"));
        if (!v.isEmpty()) {
            auto *cb = static_cast<QCheckBox *>(w);
            const long n = Numero(v.first());
            if (n == 2)
                cb->setTristate(true);
            cb->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
    } else if (c.tipo == kOptionButton) {
        const QStringList v = lee(c.tipo, nombre, CampoOIndice(w, nombre), QStringLiteral("Value"));
        if (!v.isEmpty())
            static_cast<QRadioButton *>(w)->setChecked(data::EsVerdadero(v.first().trimmed(), false));
    } else if (c.tipo == kComboBox) {
        if (Iguales(nombre, QStringLiteral("CboPlantilla")))
            return;
        const QStringList v = lee(c.tipo, nombre, util::DataField(w), QStringLiteral("ListIndex"));
        auto *cb = static_cast<QComboBox *>(w);
        // A saved 0 or -1 keeps the selection the box already has.
        if (!v.isEmpty()) {
            const long n = Numero(v.first());
            if (n > 0 && n < cb->count())
                cb->setCurrentIndex(int(n));
        }
    } else if (c.tipo == kListView) {
        auto *lv = static_cast<ctl::ListView *>(w);
        if (lv->CheckBoxes())
            return;
        // Columns are matched by their header text, so a list view whose
        // columns changed since the save still gets the right widths. Headers
        // alike in the stored data field's length (and to the database, which
        // ignores letter case and trailing blanks) find the rows of all of
        // them, written in column order: the n-th such column takes the n-th.
        std::vector<std::pair<int, int>> posiciones; // logical column, saved position
        QHash<QString, int> vistos;
        for (int i = 1; i <= lv->ColumnHeaderCount(); ++i) {
            const QString titulo = lv->ColumnHeaderText(i);
            const int n = vistos[ClaveDeTitulo(titulo)]++;
            const auto propio = [n](const QStringList &v) { return v.size() > n ? v[n] : v.first(); };
            const QStringList anchos = lee(c.tipo, nombre, titulo, QStringLiteral("ColWidth"));
            if (!anchos.isEmpty())
                lv->setColumnHeaderWidth(i, int(Numero(propio(anchos))));
            const QStringList pos = lee(c.tipo, nombre, titulo, QStringLiteral("ColPosition"));
            if (!pos.isEmpty())
                posiciones.emplace_back(i - 1, int(Numero(propio(pos))));
        }
        std::sort(posiciones.begin(), posiciones.end(),
                  [](const auto &a, const auto &b) { return a.second < b.second; });
        QHeaderView *h = lv->header();
        for (const auto &[columna, posicion] : posiciones) {
            const int destino = std::clamp(posicion - 1, 0, h->count() - 1);
            h->moveSection(h->visualIndex(columna), destino);
        }
    } else if (c.tipo == kQvDbGrid) {
        const QStringList ps = lee(c.tipo, nombre, QString(), QStringLiteral("PageSize"));
        if (!ps.isEmpty())
            c.grilla->setPageSize(Numero(ps.first().trimmed()));
        const QStringList cs = lee(c.tipo, nombre, QString(), QStringLiteral("CamposSel"));
        if (!cs.isEmpty())
            c.grilla->setCamposSel(cs.first().trimmed());
        ctl::FlexGrid *g = c.grilla->MsFlexGrid();
        if (!g)
            return;
        const QStringList anchos = lee(c.tipo, nombre, QString(), QStringLiteral("ColWidth"));
        int ultima = -1;
        for (int k = 0; k < anchos.size() && k < g->Cols(); ++k) {
            QCoreApplication::processEvents();
            g->setColWidth(k, int(Numero(anchos[k])));
            ultima = k;
        }
        if (ultima >= 0)
            g->setColWidth(ultima, 0);
    }
}

QStringList FilaPropia(const Lector &lee, const QString &formName, const QString &propiedad)
{
    return LeeValores(lee.form, lee.usuario, formName, formName, QString(), propiedad, false);
}

void RestauraPosicion(QWidget *form, const Lector &lee)
{
    const QString n = form->objectName();
    Posicion p{form->y() * kTwipsPorPixel, form->x() * kTwipsPorPixel, form->width() * kTwipsPorPixel,
               form->height() * kTwipsPorPixel};
    if (const QStringList v = FilaPropia(lee, n, QStringLiteral("Top")); !v.isEmpty())
        p.top = int(Numero(v.first()));
    if (const QStringList v = FilaPropia(lee, n, QStringLiteral("Left")); !v.isEmpty())
        p.left = int(Numero(v.first()));
    const int borde = BorderStyle(form);
    if (borde != 1 && borde != 3 && borde != 4) {
        if (const QStringList v = FilaPropia(lee, n, QStringLiteral("Width")); !v.isEmpty())
            p.width = int(Numero(v.first()));
        if (const QStringList v = FilaPropia(lee, n, QStringLiteral("Height")); !v.isEmpty())
            p.height = int(Numero(v.first()));
    }
    QScreen *pantalla = form->screen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 800, 600);
    p = AjustaAPantalla(p, r.width() * kTwipsPorPixel, r.height() * kTwipsPorPixel);
    form->move(p.left / kTwipsPorPixel, p.top / kTwipsPorPixel);
    // A fixed form keeps its size; the correction only ever grows it.
    if (borde == 1 || borde == 3 || borde == 4) {
        if (p.width != form->width() * kTwipsPorPixel || p.height != form->height() * kTwipsPorPixel)
            form->setFixedSize(p.width / kTwipsPorPixel, p.height / kTwipsPorPixel);
    } else {
        form->resize(p.width / kTwipsPorPixel, p.height / kTwipsPorPixel);
    }
}

} // namespace

ReconoceGrilla EstableceReconoceGrilla(ReconoceGrilla f)
{
    ReconoceGrilla previo = std::move(reconoceGrilla());
    reconoceGrilla() = std::move(f);
    return previo;
}

int BorderStyle(const QWidget *form)
{
    const QVariant v = form->property("BorderStyle");
    if (v.isValid())
        return v.toInt();
    return form->minimumSize() == form->maximumSize() ? 3 : 2;
}

} // namespace configform

void GrabaConfigForm(QWidget *Formulario, const QString &Sufijo, const QString &Control, bool Lista)
{
    using namespace configform;
    if (!Formulario)
        return;
    const QString nombreForm = Formulario->objectName();
    std::vector<Fila> todas;
    for (const auto &c : Controles(Formulario))
        FilasDe(c, Lista, todas);
    if (Sufijo.isEmpty()) {
        const int t = kTwipsPorPixel;
        todas.push_back(Fila{nombreForm, nombreForm, QStringLiteral("Top"), QString(), QString::number(Formulario->y() * t)});
        todas.push_back(Fila{nombreForm, nombreForm, QStringLiteral("Left"), QString(), QString::number(Formulario->x() * t)});
        todas.push_back(
            Fila{nombreForm, nombreForm, QStringLiteral("Width"), QString(), QString::number(Formulario->width() * t)});
        todas.push_back(
            Fila{nombreForm, nombreForm, QStringLiteral("Height"), QString(), QString::number(Formulario->height() * t)});
    }
    std::vector<Fila> filas;
    for (Fila &f : todas)
        if (Control.isEmpty() || Iguales(Control, f.tipo) || Iguales(Control, f.nombre))
            filas.push_back(std::move(f));
    GrabaFilas(ClaveFormulario(nombreForm, Sufijo), ClaveUsuario(Sufijo), Control, filas);
}

void CargaConfigForm(QWidget *Formulario, const QString &Sufijo, const QString &Control)
{
    using namespace configform;
    if (!Formulario)
        return;
    const Lector lee{ClaveFormulario(Formulario->objectName(), Sufijo), ClaveUsuario(Sufijo)};
    for (const auto &c : Controles(Formulario))
        if (Control.isEmpty() || Iguales(Control, c.w->objectName()))
            Restaura(c, lee);
    if (Sufijo.isEmpty())
        RestauraPosicion(Formulario, lee);
}
