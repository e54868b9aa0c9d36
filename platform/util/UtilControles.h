#pragma once
// The controls object of the suite's utility library: bound controls found,
// filled and cleared by their DataField, focus and key helpers of the data
// entry forms.
//
// A control is any QObject. What the program keeps on a control is held in
// dynamic properties, so any widget can take part:
//   "DataField"  the column the control shows (util::SetDataField)
//   "Tag"        the lookup table or other tag text
//   "Index"      its index in its control array (arrays have gaps)
// A control array is a std::vector of pointers; a gap may be a nullptr or be
// left out, in which case the control's "Index" tells its index.
//
// Text boxes are QLineEdit / QTextEdit / QPlainTextEdit, check boxes
// checkable buttons, combo boxes QComboBox; all found through the
// meta-object, so this library needs no widgets.
#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

namespace util {

void SetDataField(QObject *control, const QString &dataField);
QString DataField(const QObject *control);
void SetTag(QObject *control, const QString &tag);
QString Tag(const QObject *control);
void SetIndex(QObject *control, int index);
// The control's "Index", or -1 when it has none.
int Index(const QObject *control);

// Whether the control is a text box / a check box, as the fills see it.
bool EsCajaTexto(const QObject *control);
bool EsCasilla(const QObject *control);

// Shows a column's value in a control: a text box the value's text (Null
// as empty), a check box ticked for a true or non-zero value.
void MostrarValor(QObject *control, const QVariant &value);
// A text box's text, a check box's "1"/"0"; empty for anything else.
QString TextoControl(const QObject *control);
void SetTextoControl(QObject *control, const QString &text);

class UtilControles {
public:
    // Index of the control whose DataField equals the name (letter case
    // ignored): its "Index" when it has one, else its place in the array;
    // -1 when none.
    template <class T>
    static int IndiceCampo(const QString &campo, const std::vector<T *> &controles)
    {
        for (std::size_t i = 0; i < controles.size(); ++i) {
            const QObject *c = controles[i];
            if (c && DataField(c).compare(campo.trimmed(), Qt::CaseInsensitive) == 0) {
                const int idx = Index(c);
                return idx >= 0 ? idx : int(i);
            }
        }
        return -1;
    }

    // The control of an array with the given index (its "Index", else its
    // place); nullptr for a gap.
    template <class T>
    static T *Control(const std::vector<T *> &controles, int indice)
    {
        for (std::size_t i = 0; i < controles.size(); ++i) {
            T *c = controles[i];
            if (c && (Index(c) >= 0 ? Index(c) == indice : int(i) == indice))
                return c;
        }
        return nullptr;
    }

    // Every control of the array whose DataField names a column of the
    // recordset's current row shows that column's value (Null as empty).
    // Controls without a DataField, and DataFields the row lacks, are left
    // as they are. A recordset without a current row fills nothing.
    template <class T, class Rs>
    static void CargarControles(const std::vector<T *> &controles, const Rs &rs)
    {
        if (rs.Eof() || rs.Bof())
            return;
        const auto fields = rs.Fields();
        for (T *c : controles) {
            if (!c)
                continue;
            const QString campo = DataField(c);
            if (campo.isEmpty() || fields.IndexOf(campo) < 0)
                continue;
            MostrarValor(c, fields.Item(campo).Value());
        }
    }

    // Clears the bound controls (those with a DataField) among the form's
    // descendants. Modo 1 clears the text boxes alone; any other mode also
    // unticks the check boxes. Combo boxes and labels are never touched.
    static void LimpiarControles(QObject *formulario, int modo = 1);

    // Gives the control the focus with its text selected.
    static void EnfocarControl(QObject *control);

    // Whether the key confirms a field and moves on: Enter.
    static bool EsTeclaAvance(int keyCode);

    // Moves the focus from the control to the next one of its window that
    // takes the focus with the Tab key, when the key confirms a field.
    // (A template so this library needs no widgets: W is a QWidget.)
    template <class W>
    static void AvanzarFoco(int keyCode, W *desde)
    {
        if (!desde || !EsTeclaAvance(keyCode))
            return;
        auto *w = desde->nextInFocusChain();
        while (w && w != desde) {
            if (w->window() == desde->window() && w->isEnabled() && w->isVisible() &&
                (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
            w = w->nextInFocusChain();
        }
    }

    // Key filter of an ordinary bound box: the Enter character (which the
    // box's KeyDown has already taken as confirming the field) is dropped
    // so the box does not beep; every other character passes. keyAscii 0
    // means refused.
    static void FiltrarTecla(QObject *control, int &keyAscii);

    // The regional decimal separator.
    static QString SeparadorDecimal();

    // The text's position among a combo box's items (exact text, letter
    // case ignored), -1 when absent. C is a QComboBox.
    template <class C>
    static int BuscarEnCombo(const QString &texto, const C &combo)
    {
        for (int i = 0; i < combo.count(); ++i)
            if (combo.itemText(i).compare(texto, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Places a dialog at the end of its loading: centred over the window
    // that owns it (a window without an owner keeps the place the window
    // system gives it). F is a QWidget. The result is not used.
    template <class F>
    static bool AjustarFormulario(F *formulario, bool /*redimensionar*/ = false)
    {
        if (!formulario)
            return false;
        auto *owner = formulario->parentWidget();
        if (!owner)
            return true;
        owner = owner->window();
        const auto ownerGeom = owner->frameGeometry();
        const auto size = formulario->frameGeometry().size();
        formulario->move(ownerGeom.center().x() - size.width() / 2, ownerGeom.center().y() - size.height() / 2);
        return true;
    }
};

} // namespace util
