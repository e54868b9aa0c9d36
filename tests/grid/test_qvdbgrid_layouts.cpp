// A paged grid on a form keeps its page size and column widths through the
// per-user form layouts.
#include "grid/forms/QvDbGrid.h"
#include "grid/forms/QvDbGridLayouts.h"
#include "startup/forms/ConfigFormWidgets.h"
#include "tests/grid/BaseGrilla.h"

namespace {

class GrillaEnFormulario : public BaseGrilla {};

TEST_F(GrillaEnFormulario, PageSizeAndColumnWidthsComeBack)
{
    InstalaGrillaEnConfigForm();
    QWidget form;
    form.setObjectName(QStringLiteral("FrmLayoutGrilla"));
    auto *g = new QvDbGrid(&form);
    g->setObjectName(QStringLiteral("QvDbGrid1"));
    g->setSql(QStringLiteral("SELECT ID, CODIGO, NOMBRE FROM V_GRILLA "));
    g->setPageSize(7);
    g->LoadQvDBGrid();
    g->MsFlexGrid->setColWidth(2, 3000);

    GrabaConfigForm(&form);
    g->setPageSize(20);
    g->MsFlexGrid->setColWidth(2, 900);
    CargaConfigForm(&form);

    EXPECT_EQ(g->PageSize(), 7);
    EXPECT_EQ(g->MsFlexGrid->ColWidth(2), 3000);
}

} // namespace
