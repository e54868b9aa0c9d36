/*
 * Wraps a paged grid in an adapter, so that the form layouts can read and set its page size and
 * chosen columns without knowing the control's type.
 */
#include "grid/forms/QvDbGridLayouts.h"

#include "grid/forms/QvDbGrid.h"
#include "startup/forms/ConfigFormWidgets.h"

namespace {

class GrillaDeQvDbGrid : public configform::GrillaConfigurable {
public:
    explicit GrillaDeQvDbGrid(QvDbGrid *g) : g_(g) {}
    long PageSize() const override { return g_->PageSize(); }
    void setPageSize(long valor) override { g_->setPageSize(valor); }
    QString CamposSel() const override { return g_->CamposSel(); }
    void setCamposSel(const QString &valor) override { g_->setCamposSel(valor); }
    ctl::FlexGrid *MsFlexGrid() const override { return g_->MsFlexGrid; }

private:
    // Borrowed: the adapter does not delete the grid and must not be used after it.
    QvDbGrid *g_;
};

} // namespace

void InstalaGrillaEnConfigForm()
{
    configform::EstableceReconoceGrilla([](QWidget *w) -> std::unique_ptr<configform::GrillaConfigurable> {
        // The cast gives null for any other widget.
        if (auto *g = qobject_cast<QvDbGrid *>(w))
            return std::make_unique<GrillaDeQvDbGrid>(g);
        return nullptr;
    });
}
