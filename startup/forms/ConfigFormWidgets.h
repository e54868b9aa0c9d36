#pragma once
// GrabaConfigForm and CargaConfigForm: a form's control values, list-view and
// grid column widths, and the form's place and size, kept per user in
// TA_CONFIG_FORM (startup/ConfigForm.h holds the rows and statements).
//
// The controls are recognised by kind: QLineEdit "TextBox", QCheckBox
// "CheckBox", QRadioButton "OptionButton", QComboBox "ComboBox", QListWidget
// "ListBox", ctl::ListView "ListView", and the paged grid "QvDbGrid" through
// the recogniser its folder installs. A control's name is its objectName; a
// control array member has a util::Index. The walk goes through the form's
// children in creation order and does not look inside a recognised control.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace ctl {
class FlexGrid;
}

namespace configform {

// What the layouts use of the paged grid control, which lives above this
// folder.
class GrillaConfigurable {
public:
    virtual ~GrillaConfigurable() = default;
    virtual long PageSize() const = 0;
    virtual void setPageSize(long valor) = 0;
    virtual QString CamposSel() const = 0;
    virtual void setCamposSel(const QString &valor) = 0;
    // The inner grid, whose column widths are kept.
    virtual ctl::FlexGrid *MsFlexGrid() const = 0;
};

// Gives the grid interface of a widget that is a paged grid, nullptr for any
// other widget. Returns the recogniser it replaces.
using ReconoceGrilla = std::function<std::unique_ptr<GrillaConfigurable>(QWidget *widget)>;
ReconoceGrilla EstableceReconoceGrilla(ReconoceGrilla f);

// The form's border style as the layouts read it: the "BorderStyle" property
// when the form sets one (0 none, 1 fixed single, 2 sizable, 3 fixed dialog,
// 4 fixed tool window, 5 sizable tool window), else 3 for a form of fixed
// size and 2 for the rest.
int BorderStyle(const QWidget *form);

} // namespace configform

// Control: empty for every control; else only the rows whose type or control
// name equals it. Lista: list boxes are saved too (their items and choice).
void GrabaConfigForm(QWidget *Formulario, const QString &Sufijo = QString(), const QString &Control = QString(),
                     bool Lista = false);
// Control: empty for every control; else only the control of that name. The
// form's place and size are restored whenever Sufijo is empty.
void CargaConfigForm(QWidget *Formulario, const QString &Sufijo = QString(), const QString &Control = QString());
